import { describe, expect, it } from 'vitest';
import {
  MVRFixture,
  MVRProjector,
  MVRSceneObject,
  MVRSupport,
  MVRTruss,
  MVRVideoScreen,
  type MVRDeviceObject
} from './index';

type Step = ['text', string] | ['number', number] | ['both', string, number];

const kinds: [string, () => MVRDeviceObject][] = [
  ['MVRFixture', () => new MVRFixture()],
  ['MVRTruss', () => new MVRTruss()],
  ['MVRSupport', () => new MVRSupport()],
  ['MVRVideoScreen', () => new MVRVideoScreen()],
  ['MVRProjector', () => new MVRProjector()],
  ['MVRSceneObject', () => new MVRSceneObject()]
];

const cases: { steps: Step[]; text: string; number: number }[] = [
  { steps: [['text', '101']], text: '101', number: 101 },
  { steps: [['text', '101'], ['text', '205']], text: '205', number: 101 },
  { steps: [['text', '  42abc']], text: '  42abc', number: 42 },
  { steps: [['text', '-5']], text: '-5', number: -5 },
  { steps: [['number', 42]], text: '42', number: 42 },
  { steps: [['number', 42], ['number', 0]], text: '', number: 0 },
  { steps: [['number', -3]], text: '', number: -3 },
  { steps: [['number', 7], ['text', 'A1']], text: 'A1', number: 7 },
  { steps: [['both', '12b', 0]], text: '12b', number: 12 },
  { steps: [['both', 'A-7', 0]], text: 'A-7', number: 0 },
  { steps: [['both', '7', 9]], text: '7', number: 9 }
];

describe('fixture-ID coupling', () => {
  for (const [kind, make] of kinds) {
    it.each(cases)(`${kind}: %j`, ({ steps, text, number }) => {
      const node = make();
      for (const step of steps) {
        if (step[0] === 'text') node.fixtureID = step[1];
        else if (step[0] === 'number') node.fixtureIDNumeric = step[1];
        else node.setFixtureID(step[1], step[2]);
      }
      expect([node.fixtureID, node.fixtureIDNumeric]).toEqual([text, number]);
    });
  }

  it('a scene object starts with both unset, the other kinds with empty text and 0', () => {
    for (const [kind, make] of kinds) {
      const node = make();
      const expected = kind === 'MVRSceneObject' ? [undefined, undefined] : ['', 0];
      expect([node.fixtureID, node.fixtureIDNumeric], kind).toEqual(expected);
    }
    const built = MVRSceneObject.build();
    expect([built.fixtureID, built.fixtureIDNumeric]).toEqual([undefined, undefined]);
  });
});
