import { Group } from 'three';
import { MVRFixture } from '../scene-model';

export interface FixtureOptions {
  name?: string;
  spec?: string;
  mode?: string;
  // The fixture type's modes; absent: no fixture type loaded.
  modes?: unknown;
  at?: [universe: number, address: number];
  id?: number;
}

// A fixture as the show holds it, with a fixture-type model child when modes are given.
export function makeFixture(options: FixtureOptions = {}): MVRFixture {
  const fixture = new MVRFixture(options.name ?? 'Spot');
  fixture.setGDTF(options.spec, options.mode);
  if (options.modes !== undefined) {
    const model = new Group();
    model.userData = { isGDTFFixture: true, fixtureData: { manufacturer: 'M', name: 'N', modes: options.modes } };
    fixture.add(model);
  }
  if (options.at) fixture.addresses = [{ break: 0, universe: options.at[0], address: options.at[1] }];
  if (options.id !== undefined) fixture.setFixtureID(String(options.id), options.id);
  return fixture;
}

// A fixture of a type whose one mode takes the given number of channels.
export function fixtureOf(channels: number, options: FixtureOptions = {}): MVRFixture {
  return makeFixture({ spec: 'Maker@Type', modes: [{ name: 'Mode 1', channels }], ...options });
}
