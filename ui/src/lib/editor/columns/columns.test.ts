import { describe, expect, it } from 'vitest';
import { MVRClass, MVRFixture, MVRFocusPoint, MVRLayer, MVRPosition, MVRTruss } from '../scene-model';
import { makeFixture } from '../testing/fixtures';
import { cellDisplayText, formatColumnValue, getColumnOptions, getFixtureModes, makeCellTextResolver, type ColumnLookups } from './cell-text';
import { getDefaultColumns, getObjectColumn, isCellEditable, isSceneObject, objectColumns } from './columns';
import { formatRounded, roundTo } from './numbers';
import { tableScene } from '../table/table.testing';

const column = (id: string) => getObjectColumn(id)!;

describe('numbers', () => {
  it.each([
    [1.125, 2, 1.13], [-0.125, 2, -0.12], [-0.001, 2, 0], [Number.NaN, 2, 0], [undefined, 2, 0], [45.004, 2, 45]
  ])('roundTo(%s, %s) = %s', (value, decimals, expected) => {
    expect(Object.is(roundTo(value as number, decimals), expected)).toBe(true);
  });

  it.each([[1.5, '1.50'], [2, '2'], [-0.25, '-0.25'], [1.23456, '1.23']])('formatRounded(%s) = %s', (value, text) => {
    expect(formatRounded(value)).toBe(text);
  });
});

describe('column registry', () => {
  it('holds 28 unique columns and answers nothing for an unknown id', () => {
    expect(objectColumns).toHaveLength(28);
    expect(new Set(objectColumns.map((c) => c.id)).size).toBe(28);
    expect(getObjectColumn('nope')).toBeUndefined();
    expect(getDefaultColumns('MVRTruss').map((c) => c.id)).toEqual(['mvrName', 'function', 'trussLength', 'position', 'layer']);
    expect(getDefaultColumns('Other').map((c) => c.id)).toEqual(['mvrName']);
  });

  it('tells scene objects apart', () => {
    expect(isSceneObject(new MVRFixture())).toBe(true);
    expect(isSceneObject(new MVRClass('c'))).toBe(false);
    expect(isSceneObject({ type: 'Mesh', userData: { isGDTFFixture: true } })).toBe(true);
    expect(isSceneObject(null)).toBe(false);
  });

  it('writes fixture IDs as a number and its text', () => {
    const fixture = makeFixture({ id: 7 });
    const id = column('fixtureID');
    for (const [value, numeric, text] of [[12.7, 12, '12'], [-5, 0, ''], [0, 0, ''], ['abc', 0, ''], ['33x', 33, '33']] as const) {
      id.set!(fixture, value);
      expect([fixture.fixtureIDNumeric, fixture.fixtureID]).toEqual([numeric, text]);
    }
    expect(id.get(fixture)).toBe(33);
    fixture.fixtureIDNumeric = 0;
    expect(id.get(fixture)).toBeUndefined();
  });

  it('clamps a written patch and creates the first address', () => {
    const fixture = makeFixture();
    const patch = column('patch');
    patch.set!(fixture, { universe: 0, address: 600 });
    expect(fixture.addresses).toEqual([{ break: 0, universe: 1, address: 512 }]);
    patch.set!(fixture, { universe: 3, address: Number.NaN });
    expect(patch.get(fixture)).toEqual({ universe: 3, address: 1 });
  });

  it('keeps rotations in degrees and lengths of imported trusses read-only', () => {
    const truss = new MVRTruss();
    column('rotationZ').set!(truss, 90);
    expect(truss.rotation.z).toBeCloseTo(Math.PI / 2);
    expect(column('rotationZ').get(truss)).toBeCloseTo(90);
    truss.trussSource = 'mvr-geometry';
    expect(isCellEditable(column('trussLength'), truss)).toBe(false);
    expect(isCellEditable(column('patch'), truss)).toBe(false);
    const focus = new MVRFocusPoint();
    expect(isCellEditable(column('rotationX'), focus)).toBe(false);
    expect(isCellEditable(column('positionX'), focus)).toBe(true);
  });

  it('reads fixture modes from the loaded fixture type', () => {
    expect(getFixtureModes(makeFixture({ modes: [{ name: 'Mode 1' }, 'Basic', { name: '' }] }))).toEqual(['Mode 1', 'Basic']);
    expect(getFixtureModes(makeFixture())).toEqual([]);
  });
});

describe('cell texts', () => {
  it('prints and shows values by their own rules', () => {
    const fixture = makeFixture({ at: [1, 5] });
    fixture.color = { x: 0.3127, y: 0.329, Y: 1 };
    const print = makeCellTextResolver(null);
    expect(print(column('patch'), fixture)).toBe('1.005');
    expect(cellDisplayText(column('patch'), fixture)).toBe('1.5');
    expect(print(column('color'), fixture)).toBe('xyY(0.313, 0.329, 1.000)');
    expect(cellDisplayText(column('color'), fixture)).toBe('{"x":0.3127,"y":0.329,"Y":1}');
    expect(cellDisplayText(column('gdtfWeight'), fixture)).toBe('—');
    expect(print(column('gdtfWeight'), fixture)).toBe('');
    fixture.fixturePhysical = { weight: 12.5, power: 300, powerFactor: 0.9, connectors: [] } as never;
    expect(print(column('gdtfWeight'), fixture)).toBe('12.5 kg');
    expect(formatColumnValue(column('gdtfPower'), 1200)).toBe('1200 W');
    expect(cellDisplayText(column('gdtfConnectors'), fixture)).toBe('—');
    fixture.position.x = 1.5;
    expect(cellDisplayText(column('positionX'), fixture)).toBe('1.50');
  });

  it('resolves references by name, dangling ones as a warning on screen and blank in print', () => {
    const { manager } = tableScene();
    const layer = manager.createLayer('Stage');
    const focus = new MVRFocusPoint('Centre');
    const fixture = makeFixture();
    layer.add(focus, fixture);
    const truss = new MVRTruss('T1');
    layer.add(truss);
    const position = manager.positionManager.createPosition('FOH');
    truss.mvrPosition = position.uuid;
    fixture.focus = focus.uuid;
    fixture.classing = '12345678-dead-beef';
    const print = makeCellTextResolver(manager);
    expect(print(column('layer'), fixture)).toBe('Stage');
    expect(print(column('focusPoint'), fixture)).toBe('Centre');
    expect(print(column('class'), fixture)).toBe('');
    expect(cellDisplayText(column('class'), fixture, manager)).toBe('⚠ 12345678');
    expect(cellDisplayText(column('positionName'), fixture, manager)).toBe('—');
    manager.riggingManager.attach(fixture, truss);
    expect(cellDisplayText(column('positionName'), fixture, manager)).toBe('FOH');
    expect(isCellEditable(column('positionName'), fixture)).toBe(false);
  });

  it('names the layer of objects while several are selected', () => {
    const { manager } = tableScene();
    const layer = manager.createLayer('Stage');
    const [a, b] = [makeFixture(), makeFixture()];
    layer.add(a, b);
    manager.selection.selectMultiple([a, b]);
    expect(a.parent).toBe(layer);
    expect(cellDisplayText(column('layer'), a, manager)).toBe('Stage');
  });

  it('reads references through lookups alone, with no scene manager', () => {
    const layer = new MVRLayer('Stage');
    const position = new MVRPosition('FOH');
    const focus = new MVRFocusPoint('Centre');
    const fixture = makeFixture();
    layer.add(fixture, focus);
    fixture.focus = focus.uuid;
    const lookups: ColumnLookups = {
      layersList: [layer],
      classesList: [],
      positionsList: [position],
      transform: { getTrueParent: (object) => object.parent ?? object },
      traverse: (visit) => layer.traverse(visit),
      getEffectivePositionUuid: () => position.uuid
    };
    const print = makeCellTextResolver(lookups);
    expect([column('layer'), column('positionName'), column('focusPoint')].map((c) => print(c, fixture))).toEqual(['Stage', 'FOH', 'Centre']);
    expect(getColumnOptions(column('position'), lookups)).toEqual([{ value: position.uuid, label: 'FOH' }]);
  });
});
