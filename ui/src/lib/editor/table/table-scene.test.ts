import { BoxGeometry, Mesh, MeshStandardMaterial } from 'three';
import { describe, expect, it } from 'vitest';
import { MVRSceneObject } from '../scene-model';
import { tableScene } from './table.testing';
import { applyObjectUpdate } from './table-scene';

describe('a layer colour edited in the Scene table', () => {
  // A scene object of a blue class in a red layer; the table turns the layer green.
  it.each([
    ['layer', '#00ff00'],
    ['class', '#0000ff']
  ] as const)('in %s colour mode the object takes %s, as from the Layers drawer', (mode, expected) => {
    const { manager } = tableScene();
    const layer = manager.createLayer('Stage', '#ff0000');
    const blue = manager.createClass('Blue', '#0000ff');
    const box = Object.assign(new MVRSceneObject('Box'), { classing: blue.uuid });
    const material = new MeshStandardMaterial({ color: '#ffffff' });
    box.add(new Mesh(new BoxGeometry(), material));
    layer.add(box);
    manager.setColorSource(mode);
    manager.markClean();
    applyObjectUpdate(manager, { uuid: layer.uuid, layerColor: '#00ff00' });
    expect([`#${material.color.getHexString()}`, layer.userData.layerColor, manager.hasUnsavedChanges()]).toEqual([
      expected,
      '#00ff00',
      true
    ]);
  });
});
