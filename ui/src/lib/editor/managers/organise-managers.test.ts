import { Scene } from 'three';
import { describe, expect, it, vi } from 'vitest';
import { MVRFixture, MVRLayer, MVRTruss } from '../scene-model';
import { ClassManager } from './class-manager';
import { LayerManager } from './layer-manager';
import { PositionManager } from './position-manager';

describe('layer manager', () => {
  it('makes the first layer active and, when the active one is deleted, the first remaining one', () => {
    const scene = new Scene();
    const removing = vi.fn();
    const layers = new LayerManager(scene, removing);
    const a = layers.createLayer('A', '#112233');
    const b = layers.createLayer('B');
    const c = layers.createLayer('C');
    expect(layers.getActiveLayer()).toBe(a);
    expect(a.userData.layerColor).toBe('#112233');
    layers.setActiveLayer(b.uuid);
    expect(layers.deleteLayer(b.uuid)).toBe(b);
    expect(removing).toHaveBeenCalledWith(b);
    expect(layers.getLayers()).toEqual([a, c]);
    expect(layers.getActiveLayerId()).toBe(a.uuid);
    layers.deleteLayer(a.uuid);
    layers.deleteLayer(c.uuid);
    expect(layers.getActiveLayerId()).toBeNull();
    expect(layers.deleteLayer('nope')).toBeNull();
  });

  it('tells locked and hidden objects by their own flags or those above them', () => {
    const scene = new Scene();
    const layers = new LayerManager(scene);
    const layer = layers.createLayer('Rig');
    const fixture = new MVRFixture();
    layer.add(fixture);
    expect([layers.isInLockedLayer(fixture), layers.isEffectivelyHidden(fixture)]).toEqual([false, false]);
    layers.setLocked(layer.uuid, true);
    layers.setVisibility(layer.uuid, false);
    expect([layers.isLocked(layer), layers.isInLockedLayer(fixture), layers.isEffectivelyHidden(fixture)]).toEqual([true, true, true]);
  });

  it('initFromScene keeps a known active layer and otherwise takes the first', () => {
    const scene = new Scene();
    const layers = new LayerManager(scene);
    layers.initFromScene();
    expect(layers.getActiveLayerId()).toBeNull();
    const first = new MVRLayer('First');
    const second = new MVRLayer('Second');
    scene.add(first, second);
    layers.setActiveLayer('gone');
    layers.initFromScene();
    expect(layers.getActiveLayerId()).toBe(first.uuid);
    layers.setActiveLayer(second.uuid);
    layers.initFromScene();
    expect(layers.getActiveLayerId()).toBe(second.uuid);
  });
});

describe('class manager', () => {
  it('colours new classes from the palette by their count unless given a colour', () => {
    const classes = new ClassManager(new Scene());
    const colours = ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map((name) => classes.createClass(name).userData.classColor);
    expect(colours).toEqual(['#4f8ef7', '#f74f4f', '#4ff77a', '#f7c44f', '#c44ff7', '#4ff7f7', '#4f8ef7']);
    expect(classes.createClass('own', '#010203').userData).toEqual({ classColor: '#010203', classVisible: true });
  });

  it('showing a class shows all its objects, also those hidden before; deleting it unsets their classing', () => {
    const scene = new Scene();
    const classes = new ClassManager(scene);
    const mvrClass = classes.createClass('Wash');
    const layer = new MVRLayer();
    const member = MVRFixture.build({ classing: mvrClass.uuid });
    const other = new MVRFixture();
    member.visible = false;
    layer.add(member, other);
    scene.add(layer);
    classes.setVisibility(mvrClass.uuid, false);
    expect([classes.isVisible(mvrClass.uuid), member.visible, other.visible]).toEqual([false, false, true]);
    classes.setVisibility(mvrClass.uuid, true);
    expect(member.visible).toBe(true);
    classes.deleteClass(mvrClass.uuid);
    expect([member.classing, classes.getClasses().length, classes.isVisible(mvrClass.uuid)]).toEqual([undefined, 0, true]);
  });
});

describe('position manager', () => {
  it('deleting a position leaves no object referring to it', () => {
    const scene = new Scene();
    const positions = new PositionManager(scene);
    const position = positions.createPosition('FOH', 'saved-uuid');
    const truss = new MVRTruss();
    truss.setMVRPosition(position.uuid);
    scene.add(truss);
    expect([position.uuid, positions.getPositionName('saved-uuid')]).toEqual(['saved-uuid', 'FOH']);
    positions.renamePosition('saved-uuid', 'LX1');
    expect(positions.getPositionName('saved-uuid')).toBe('LX1');
    positions.deletePosition('saved-uuid');
    expect([truss.mvrPosition, positions.getPositions().length]).toEqual([undefined, 0]);
  });

  it('auto-creation shares one position per trimmed truss name and reassigns trusses', () => {
    const scene = new Scene();
    const positions = new PositionManager(scene);
    const other = positions.createPosition('Other');
    const existing = positions.createPosition('LX2');
    const layer = new MVRLayer();
    const trusses = [' LX1 ', 'LX1', '   ', 'LX2', 'lx2'].map((name) => new MVRTruss(name));
    trusses[3].setMVRPosition(other.uuid);
    layer.add(...trusses);
    scene.add(layer);
    expect(positions.autoCreateFromTrusses()).toEqual({ created: 2, assigned: 4 });
    const names = positions.getPositions().map((position) => position.name);
    expect(names).toEqual(['Other', 'LX2', 'LX1', 'lx2']);
    expect(trusses[0].mvrPosition).toBe(trusses[1].mvrPosition);
    expect(trusses[2].mvrPosition).toBeUndefined();
    expect(trusses[3].mvrPosition).toBe(existing.uuid);
  });
});
