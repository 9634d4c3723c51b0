import { describe, expect, it } from 'vitest';
import { salvageObjectMembers } from './json-salvage';

describe('salvageObjectMembers', () => {
  it.each([
    ['a whole object', '{"a": 1, "b": "two"}', { a: 1, b: 'two' }],
    ['a text cut inside a member', '{"dataDirectory":"/home/u/plans","gdtfName":"an', { dataDirectory: '/home/u/plans' }],
    ['a text cut after a value', '{"a":true,"b":[1,{"c":"]"}]', { a: true, b: [1, { c: ']' }] }],
    ['a text cut inside a nested value', '{"a":null,"b":{"c":[1,2', { a: null }],
    ['escapes and other scripts', '{"k\\"ey":"日本\\n","n":-1.5e3,"x', { 'k"ey': '日本\n', n: -1500 }],
    ['a broken value', '{"a":1,"b":tru,"c":2}', { a: 1 }],
    ['no object', '[1,2]', {}],
    ['nothing', '', {}],
    ['a missing colon', '{"a" 1}', {}]
  ])('%s', (_, text, expected) => {
    expect(salvageObjectMembers(text)).toEqual(expected);
  });
});
