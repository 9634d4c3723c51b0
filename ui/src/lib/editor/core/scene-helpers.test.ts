import { AmbientLight, DirectionalLight, Group, Scene, type GridHelper } from 'three';
import { describe, expect, it } from 'vitest';
import { MVRTruss } from '../scene-model';
import { isHelper } from '../scene-model';
import { SceneHelpers, gridDivisions } from './scene-helpers';

// A grid helper of n divisions has 2 × (n + 1) lines of 2 points each.
const divisionsOf = (grid: GridHelper) => grid.geometry.getAttribute('position').count / 4 - 1;

describe('scene helpers', () => {
  it('lights first, then the three grids', () => {
    const scene = new Scene();
    new SceneHelpers({ scene });
    expect(scene.children.map((child) => child.name)).toEqual([
      'AmbientLight',
      'DirectionalLight',
      'GridHelper',
      'VerticalGridFront',
      'VerticalGridSide'
    ]);
  });

  it.each([
    { size: 20, spacing: 0.05, stored: 0.1, divisions: 200 },
    { size: 20, spacing: 50, stored: 20, divisions: 1 },
    { size: 10, spacing: 0.3, stored: 0.3, divisions: 33 },
    { size: 10, spacing: 0.5, stored: 0.5, divisions: 20 }
  ])('grid $size m, spacing $spacing → $stored, $divisions divisions', ({ size, spacing, stored, divisions }) => {
    const scene = new Scene();
    const helpers = new SceneHelpers({ scene });
    helpers.setGridSize(size);
    helpers.setGridSpacing(spacing);
    expect(helpers.gridSpacing).toBe(stored);
    for (const grid of [helpers.gridHelper, helpers.verticalGridFront, helpers.verticalGridSide]) {
      expect(divisionsOf(grid)).toBe(divisions);
    }
    expect(gridDivisions(size, stored)).toBe(divisions);
    expect(scene.children.filter((child) => child.name.includes('Grid'))).toHaveLength(3);
    expect([helpers.verticalGridFront.position.z, helpers.verticalGridSide.position.x]).toEqual([-size / 2, -size / 2]);
  });

  it('axis flags name the grid normal to them; toggling shows all unless all are shown', () => {
    const helpers = new SceneHelpers({ scene: new Scene() });
    const shown = () => [helpers.verticalGridSide.visible, helpers.gridHelper.visible, helpers.verticalGridFront.visible];
    helpers.setGridAxisVisibility('x', false);
    expect(shown()).toEqual([false, true, true]);
    helpers.toggleGrids();
    expect(shown()).toEqual([true, true, true]);
    helpers.toggleGrids();
    expect(shown()).toEqual([false, false, false]);
    helpers.setGridSize(5);
    expect(shown()).toEqual([false, false, false]);
  });

  it.each([
    [new AmbientLight(), true],
    [new DirectionalLight(), true],
    [Object.assign(new Group(), { name: 'SelectionBoxHelper' }), true],
    [Object.assign(new Group(), { name: 'VerticalGridFront' }), true],
    [Object.assign(new Group(), { name: 'Stage' }), false],
    [new MVRTruss('Helper truss'), false]
  ])('isHelper(%s) is %s', (object, expected) => {
    expect(isHelper(object)).toBe(expected);
  });
});
