import type { Object3D } from 'three';
import { paletteColor } from './palette';
import { MVRClass } from '../scene-model';
import { Manager } from './manager';
import { mergeChanges, showChange, type ShowChange } from './show-change';

type Classed = Object3D & { classing?: string };

// The show's classes: the class nodes directly under the scene, referred to by `classing`.
// Each edit of a class that is there tells `edited` what it changed.
export class ClassManager extends Manager {
  constructor(
    private readonly scene: Object3D,
    private readonly edited: (change: ShowChange) => void = () => {}
  ) {
    super();
  }

  getClasses(): Object3D[] {
    return this.scene.children.filter((child) => child.type === 'MVRClass');
  }

  // Without a colour the class takes the palette entry at the number of classes.
  createClass(name: string, colour?: string): MVRClass {
    const mvrClass = new MVRClass(name);
    mvrClass.userData.classColor = colour ?? paletteColor(this.getClasses().length);
    mvrClass.userData.classVisible = true;
    this.scene.add(mvrClass);
    this.edited(showChange.stored([mvrClass]));
    return mvrClass;
  }

  renameClass(uuid: string, name: string): void {
    const mvrClass = this.findClass(uuid);
    if (!mvrClass || mvrClass.name === name) return;
    mvrClass.name = name;
    this.edited(showChange.stored([mvrClass]));
  }

  // The objects of a hidden class are shown again: no class is left to show them. Answers
  // the objects it showed.
  deleteClass(uuid: string): Object3D[] {
    const mvrClass = this.findClass(uuid);
    if (!mvrClass) return [];
    const hidden = mvrClass.userData.classVisible === false;
    const shown: Object3D[] = [];
    const members = this.membersOf(uuid);
    for (const object of members) {
      object.classing = undefined;
      if (hidden && !object.visible) shown.push(object);
    }
    for (const object of shown) object.visible = true;
    this.scene.remove(mvrClass);
    this.edited(mergeChanges(showChange.drawn(shown), showChange.stored([mvrClass, ...members])));
    return shown;
  }

  // Showing a class shows every one of its objects, also those hidden by other means.
  // Answers the objects it showed or hid.
  setVisibility(uuid: string, visible: boolean): Object3D[] {
    const mvrClass = this.findClass(uuid);
    if (!mvrClass) return [];
    const wasVisible = mvrClass.userData.classVisible !== false;
    mvrClass.userData.classVisible = visible;
    const changed = this.membersOf(uuid).filter((object) => object.visible !== visible);
    for (const object of changed) object.visible = visible;
    if (changed.length > 0 || wasVisible !== visible) this.edited(mergeChanges(showChange.drawn(changed), showChange.stored([mvrClass])));
    return changed;
  }

  isVisible(uuid: string): boolean {
    return this.findClass(uuid)?.userData.classVisible !== false;
  }

  private findClass(uuid: string): Object3D | undefined {
    return this.getClasses().find((mvrClass) => mvrClass.uuid === uuid);
  }

  private membersOf(uuid: string): Classed[] {
    const members: Classed[] = [];
    this.scene.traverse((node) => {
      if ((node as Classed).classing === uuid) members.push(node as Classed);
    });
    return members;
  }
}
