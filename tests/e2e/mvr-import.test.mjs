import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { answerSaveDialog, chooseToolbarAction, openDrawer, saveKeys, waitForCanvas } from './editor-steps.mjs';
import { App, makeHome, sleep, testDataDir } from './harness.mjs';
import { boxGltf, sceneDescription, storedZip } from './mvr-builder.mjs';
import { lostElements } from './mvr-compare.mjs';
import { importOnHomePage, memberOf, membersOf, readByOtherReaders } from './mvr-steps.mjs';
import { toastSinceInput } from './received-input.mjs';

const BLADE = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';
const PROGRESS_TEXTS = /^(Importing MVR…|Preparing import…|Extracting resources…|Parsing scene|Building geometry)/;

// A rig of three fixtures of one type, a truss and a riser, each with a glTF model.
function writeRig(folder, more = '') {
  mkdirSync(folder, { recursive: true });
  const path = join(folder, 'rig.mvr');
  const scene = sceneDescription({ spec: BLADE, mode: 'Mode 1 - Standard', fixtures: 3, more });
  writeFileSync(
    path,
    storedZip([
      { name: 'GeneralSceneDescription.xml', data: Buffer.from(scene) },
      { name: BLADE, data: readFileSync(join(testDataDir, 'gdtf', BLADE)) },
      { name: 'models/truss.gltf', data: boxGltf([6, 0.3, 0.3], [0.75, 0.75, 0.75]) },
      { name: 'models\\riser.gltf', data: boxGltf([2, 0.4, 1], [0.2, 0.4, 0.9]) }
    ])
  );
  return path;
}

// What a reload must give back: each object's identity, place and model.
const savedObjects = (path) =>
  JSON.parse(readFileSync(path, 'utf8')).objects.map(({ id, parentId, name, type, position, rotation, scale, userData }) => ({
    id,
    parentId,
    name,
    type,
    position,
    rotation,
    scale,
    geometry: userData.geometry
  }));

// Model files load after the scene is built; give them a moment before a picture is taken.
const modelsSettle = () => sleep(1500);

// Starts the program again on the show, its models loaded, and runs `steps` in it.
async function inReopenedShow(home, id, name, steps) {
  const app = await App.start({ home });
  try {
    await app.navigate(`/shows/${encodeURIComponent(id)}`);
    await waitForCanvas(app, name);
    await modelsSettle();
    await steps(app);
  } finally {
    await app.quit();
  }
}

test('an MVR archive picked on the home page is imported with progress, saved and reopened', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const kalverinData = join(data, 'KALVERIN_data');
  const mvrPath = writeRig(join(home, 'rigs'));
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: mvrPath }));
  const documentPath = join(kalverinData, 'shows', 'json', 'rig.json');
  const env = { KALVERIN_TEST_DIALOG_ANSWERS: answers };
  let id;
  let firstSave;

  const first = await App.start({ home, env });
  try {
    const imported = await importOnHomePage(first, data, 3);
    id = imported.id;
    assert.match(imported.progress, PROGRESS_TEXTS);
    // Every fixture got its model: no toast speaks of placeholders.
    assert.doesNotMatch(await first.text(), /placeholder geometry/);
    // Another program's layer has no colour of its own: its row says so and is not black.
    await openDrawer(first, 'layers');
    const layerRow = await first.waitFor(() => {
      const row = document.querySelector('[data-testid="layers-list"] li');
      const field = row?.querySelector('input[type="color"]');
      return field && { name: row.innerText.trim().split('\n')[0], value: field.value, none: row.querySelector('[data-no-colour]') !== null };
    });
    assert.deepEqual(layerRow, { name: 'Stage', value: '#888888', none: true });
    await modelsSettle();
    await first.screenshot('mvr-import-scene');

    assert.ok(existsSync(join(kalverinData, 'fixture library', 'gdtf-files', BLADE)), 'the fixture type is in the library');
    for (const model of ['truss.gltf', 'riser.gltf']) assert.ok(existsSync(join(kalverinData, '3d files', model)), model);
    assert.ok(existsSync(join(kalverinData, 'shows', 'MVR', 'rig.mvr')), 'the archive is kept');

    await answerSaveDialog(first, documentPath);
    await saveKeys(first);
    await toastSinceInput(first, 'Show saved');
    const saved = JSON.parse(readFileSync(documentPath, 'utf8'));
    const byType = (type) => saved.objects.filter((object) => object.type === type);
    assert.deepEqual(byType('MVRFixture').map((fixture) => fixture.name), ['Blade 1', 'Blade 2', 'Blade 3']);
    assert.deepEqual(byType('MVRFixture')[0].position, [-2, 3, 0]);
    assert.deepEqual(byType('MVRTruss')[0].userData.geometry, { kind: 'import', relativePath: 'truss.gltf', format: 'gltf' });
    assert.deepEqual(byType('MVRSceneObject')[0].userData.geometry, { kind: 'import', relativePath: 'riser.gltf', format: 'gltf' });
    assert.deepEqual(
      saved.gdtfFixtures.map((fixture) => fixture.filePath),
      Array(3).fill(join(kalverinData, 'fixture library', 'gdtf-files', BLADE))
    );
    firstSave = savedObjects(documentPath);
  } finally {
    await first.quit();
  }

  await inReopenedShow(home, id, 'rig', async (second) => {
    await second.screenshot('mvr-import-reopened');
    // The reopened scene writes the document anew.
    rmSync(documentPath);
    await saveKeys(second);
    await toastSinceInput(second, 'Show saved');
    assert.deepEqual(savedObjects(documentPath), firstSave);
  });
});

test('an imported show exports an archive the published schema accepts, naming what it could not hold', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  // MVR gives focus points no child list: the marker inside this one has no place in an export.
  const focus = `
          <FocusPoint name="Centre" uuid="00000000-0000-4000-8000-000000000050">
            <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,2000,0}</Matrix>
            <ChildList><SceneObject name="Marker" uuid="00000000-0000-4000-8000-000000000051"/></ChildList>
          </FocusPoint>`;
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: writeRig(join(home, 'rigs'), focus) }));
  const exported = join(home, 'exports', 'rig-again.mvr');
  mkdirSync(join(home, 'exports'));
  const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  try {
    await importOnHomePage(app, data, 3);
    await answerSaveDialog(app, exported);
    await chooseToolbarAction(app, 'File', 'Export MVR');
    await app.waitFor(() => document.body.innerText.includes('MVR exported: rig-again.mvr'));
    const notWritten = await app.waitFor(() =>
      document.body.innerText.split('\n').find((line) => line.startsWith('Not written to the MVR file: '))
    );
    assert.equal(
      notWritten,
      "Not written to the MVR file: FocusPoint 'Centre': the objects inside it not written: a FocusPoint has no place for it"
    );
    await app.screenshot('mvr-export-not-written');
  } finally {
    await app.quit();
  }
  const xml = memberOf(exported, 'GeneralSceneDescription.xml').toString('utf8');
  const xmlPath = join(home, 'scene.xml');
  writeFileSync(xmlPath, xml);
  const lint = spawnSync('xmllint', ['--noout', '--schema', join(testDataDir, 'schemas', 'mvr.xsd'), xmlPath], { encoding: 'utf8' });
  assert.equal(lint.status, 0, lint.stderr);
  assert.match(xml, /<Fixture name="Blade 1" uuid="00000000-0000-4000-8000-000000000100">/);
  const readers = readByOtherReaders(exported);
  assert.deepEqual([readers.differences, readers.markup, readers.schema], [[], [], []]);
  assert.equal(readers.objects, 7);
});

// A show as another program writes one after the published format: upper-case uuids, a model on
// every kind that takes one, and what the editor does not model (protocols, network and DMX
// details, mappings with their definition, connections, a gobo with its image, another
// program's data, a projector's projections, a camera as a video source).
const U = (n) => `0000${n.toString(16).toUpperCase().padStart(4, '0')}-ABCD-4EF0-8A1B-C2D3E4F5A6B7`;
const FULL_SCENE = `<?xml version="1.0" encoding="UTF-8"?>
<GeneralSceneDescription verMajor="1" verMinor="6" provider="OtherApp" providerVersion="2.1">
  <UserData>
    <Data provider="OtherApp" ver="2.1"/>
  </UserData>
  <Scene>
    <AUXData>
      <Class uuid="${U(1)}" name="Spots"/>
      <Class uuid="${U(2)}" name="Rigging"/>
      <Position uuid="${U(3)}" name="FOH bridge"/>
      <MappingDefinition uuid="${U(4)}" name="Wall map">
        <SizeX>1920</SizeX>
        <SizeY>1080</SizeY>
        <Source linkedGeometry="Screen" type="NDI">Media server</Source>
        <ScaleHandeling Enum="ScaleIgnoreRatio"/>
      </MappingDefinition>
    </AUXData>
    <Layers>
      <Layer name="Stage" uuid="${U(10)}">
        <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,0}</Matrix>
        <ChildList>
          <Fixture name="Spot 1" uuid="${U(20)}">
            <Matrix>{1,0,0}{0,1,0}{0,0,1}{-2000,0,3000}</Matrix>
            <Classing>${U(1)}</Classing>
            <GDTFSpec>${BLADE}</GDTFSpec>
            <GDTFMode>Mode 1 - Standard</GDTFMode>
            <Focus>${U(40)}</Focus>
            <CastShadow>false</CastShadow>
            <DMXInvertPan>true</DMXInvertPan>
            <DMXInvertTilt>false</DMXInvertTilt>
            <Position>${U(3)}</Position>
            <Function>Key light</Function>
            <FixtureID>101</FixtureID>
            <FixtureIDNumeric>101</FixtureIDNumeric>
            <UnitNumber>3</UnitNumber>
            <ChildPosition>Yoke</ChildPosition>
            <Addresses>
              <Address break="0">1</Address>
              <Network geometry="Ethernet_1" ipv4="10.0.0.21" subnetmask="255.255.255.0" dhcp="off"/>
            </Addresses>
            <Protocols>
              <Protocol geometry="Ethernet_1" name="sACN" type="Streaming ACN" version="2016" transmission="Multicast"/>
            </Protocols>
            <Alignments>
              <Alignment geometry="Beam" up="0,0,1" direction="0,0,-1"/>
            </Alignments>
            <CustomCommands>
              <CustomCommand>Body_Pan,f 50</CustomCommand>
            </CustomCommands>
            <Overwrites>
              <Overwrite universal="Universal Wheel 1.Universal Wheel Slot 1" target="Wheel 1.Wheel Slot 1"/>
            </Overwrites>
            <Connections>
              <Connection own="Input" other="Output" toObject="${U(21)}"/>
            </Connections>
            <Color>0.3127,0.329,100</Color>
            <CustomIdType>2</CustomIdType>
            <CustomId>12</CustomId>
            <Mappings>
              <Mapping linkedDef="${U(4)}"><ux>10</ux><uy>20</uy><ox>5</ox><oy>6</oy><rz>45</rz></Mapping>
            </Mappings>
            <Gobo rotation="32.5">gobo_star.png</Gobo>
          </Fixture>
          <Truss name="Front truss" uuid="${U(30)}">
            <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,3300}</Matrix>
            <Classing>${U(2)}</Classing>
            <Position>${U(3)}</Position>
            <Geometries><Geometry3D fileName="truss.gltf"/></Geometries>
            <Function>Flown</Function>
            <CastShadow>true</CastShadow>
            <Connections><Connection own="Power" other="Power out" toObject="${U(31)}"/></Connections>
            <ChildList>
              <Fixture name="Spot 2" uuid="${U(21)}" multipatch="${U(20)}">
                <Matrix>{1,0,0}{0,1,0}{0,0,1}{1000,0,-300}</Matrix>
                <GDTFSpec>${BLADE}</GDTFSpec>
                <GDTFMode>Mode 1 - Standard</GDTFMode>
                <FixtureID>102</FixtureID>
                <UnitNumber>0</UnitNumber>
                <Addresses><Address break="1">41</Address></Addresses>
              </Fixture>
            </ChildList>
            <FixtureID>T1</FixtureID>
            <FixtureIDNumeric>7</FixtureIDNumeric>
          </Truss>
          <Support name="Motor" uuid="${U(31)}">
            <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,8000}</Matrix>
            <Classing>${U(2)}</Classing>
            <Geometries><Geometry3D fileName="hoist.gltf"/></Geometries>
            <Function>Hoist</Function>
            <ChainLength>1500</ChainLength>
            <Alignments><Alignment geometry="Hook"/></Alignments>
            <FixtureID>M1</FixtureID>
          </Support>
          <FocusPoint name="Centre" uuid="${U(40)}">
            <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,2000,0}</Matrix>
            <Geometries><Geometry3D fileName="marker.gltf"/></Geometries>
          </FocusPoint>
          <VideoScreen name="LED wall" uuid="${U(50)}">
            <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,6000,2500}</Matrix>
            <Geometries><Geometry3D fileName="wall.gltf"/></Geometries>
            <Sources><Source linkedGeometry="Screen" type="CaptureDevice">Camera 1</Source></Sources>
            <Function>IMAG</Function>
            <FixtureID>V1</FixtureID>
          </VideoScreen>
          <Projector name="Beamer" uuid="${U(60)}">
            <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,-5000,3000}</Matrix>
            <Geometries><Geometry3D fileName="beamer.gltf"/></Geometries>
            <Projections>
              <Projection>
                <Source linkedGeometry="Lens" type="CITP">Layer 1</Source>
                <ScaleHandeling Enum="KeepSizeCenter"/>
              </Projection>
            </Projections>
            <FixtureID>P1</FixtureID>
          </Projector>
          <GroupObject name="Floor" uuid="${U(70)}">
            <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,-1000,0}</Matrix>
            <Classing>${U(2)}</Classing>
            <ChildList>
              <SceneObject name="Riser" uuid="${U(71)}">
                <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,200}</Matrix>
                <Geometries><Geometry3D fileName="riser.gltf"/></Geometries>
                <Overwrites><Overwrite universal="Dimmer"/></Overwrites>
              </SceneObject>
              <SceneObject name="Steps" uuid="${U(72)}">
                <Matrix>{1,0,0}{0,1,0}{0,0,1}{1500,0,100}</Matrix>
                <Geometries><Geometry3D fileName="riser.gltf"><Matrix>{0.5,0,0}{0,0.5,0}{0,0,0.5}{0,0,0}</Matrix></Geometry3D></Geometries>
              </SceneObject>
            </ChildList>
          </GroupObject>
        </ChildList>
      </Layer>
    </Layers>
  </Scene>
</GeneralSceneDescription>
`;

const MODELS = ['truss.gltf', 'hoist.gltf', 'marker.gltf', 'wall.gltf', 'beamer.gltf', 'riser.gltf'];
const GOBO = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');

// xmllint's complaints about a scene description, but those about a gobo naming its image:
// the published schema gives Gobo no text, while the format names the image in it.
function schemaComplaints(xml, folder, name) {
  const path = join(folder, name);
  writeFileSync(path, xml);
  const lint = spawnSync('xmllint', ['--noout', '--schema', join(testDataDir, 'schemas', 'mvr.xsd'), path], { encoding: 'utf8' });
  return lint.stderr
    .split('\n')
    .filter((line) => line && !line.includes("Element 'Gobo': Character content is not allowed") && !line.endsWith('fails to validate'));
}

test('an MVR of another program, imported, saved, reopened and exported, holds every element it held', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const kalverinData = join(data, 'KALVERIN_data');
  mkdirSync(join(home, 'rigs'));
  const mvrPath = join(home, 'rigs', 'full.mvr');
  writeFileSync(
    mvrPath,
    storedZip([
      { name: 'GeneralSceneDescription.xml', data: Buffer.from(FULL_SCENE) },
      { name: BLADE, data: readFileSync(join(testDataDir, 'gdtf', BLADE)) },
      ...MODELS.map((name, i) => ({ name, data: boxGltf(name === 'truss.gltf' ? [6, 0.3, 0.3] : [1, 1, 1], [0.2 * i, 0.5, 0.5]) })),
      { name: 'gobo_star.png', data: GOBO }
    ])
  );
  assert.deepEqual(schemaComplaints(FULL_SCENE, home, 'source.xml'), [], 'the file follows the published format');
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: mvrPath }));
  const documentPath = join(kalverinData, 'shows', 'json', 'full.json');
  const exported = join(home, 'exports', 'full-again.mvr');
  mkdirSync(join(home, 'exports'));
  let id;

  const first = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  try {
    ({ id } = await importOnHomePage(first, data, 2, 'full'));
    await first.waitFor(() => document.body.innerText.includes('Kept for the MVR export, not shown: '));
    await answerSaveDialog(first, documentPath);
    await saveKeys(first);
    await toastSinceInput(first, 'Show saved');
  } finally {
    await first.quit();
  }

  await inReopenedShow(home, id, 'full', async (second) => {
    await answerSaveDialog(second, exported);
    await chooseToolbarAction(second, 'File', 'Export MVR');
    await second.waitFor(() => document.body.innerText.includes('MVR exported: full-again.mvr'));
    await sleep(500);
    const notWritten = await second.execute(() =>
      document.body.innerText.split('\n').filter((line) => line.startsWith('Not written to the MVR file: '))
    );
    assert.deepEqual(notWritten, []);
  });

  assert.deepEqual(membersOf(exported).sort(), ['GeneralSceneDescription.xml', BLADE, 'gobo_star.png', ...MODELS].sort());
  assert.deepEqual(memberOf(exported, 'gobo_star.png'), GOBO);
  const xml = memberOf(exported, 'GeneralSceneDescription.xml').toString('utf8');
  assert.deepEqual(lostElements(FULL_SCENE, xml), []);
  assert.deepEqual(schemaComplaints(xml, home, 'exported.xml'), []);
  assert.match(xml, new RegExp(`<Fixture name="Spot 1" uuid="${U(20)}">`));
  const readers = readByOtherReaders(exported);
  assert.deepEqual([readers.differences, readers.markup], [[], []]);
  assert.equal(readers.objects, 13);
});
