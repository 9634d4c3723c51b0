// The named folders of the data folder, joined exactly as written.
export interface DataLayout {
  root: string;
  kalverinData: string;
  fixtureLibrary: string;
  customFixtures: string;
  gdtfFiles: string;
  files3d: string;
  settings: string;
  shows: string;
  showsMVR: string;
  showsJSON: string;
  exports: string;
  sceneLibrary: string;
}

export function getDataLayout(root: string): DataLayout {
  const kalverinData = `${root}/KALVERIN_data`;
  const fixtureLibrary = `${kalverinData}/fixture library`;
  const shows = `${kalverinData}/shows`;
  return {
    root,
    kalverinData,
    fixtureLibrary,
    customFixtures: `${fixtureLibrary}/custom fixtures`,
    gdtfFiles: `${fixtureLibrary}/gdtf-files`,
    files3d: `${kalverinData}/3d files`,
    settings: `${kalverinData}/settings`,
    shows,
    showsMVR: `${shows}/MVR`,
    showsJSON: `${shows}/json`,
    exports: `${kalverinData}/exports`,
    sceneLibrary: `${kalverinData}/scene library`
  };
}
