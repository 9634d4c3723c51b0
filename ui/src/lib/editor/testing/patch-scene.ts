import { Scene } from 'three';
import { SceneSettings } from '../show-document/records/scene-settings';
import { CommandHistory } from '../managers/command-history';
import { PatchManager, type PatchScene } from '../managers/patch-manager';
import type { ShowChange } from '../managers/show-change';
import { MVRLayer, type MVRFixture } from '../scene-model';

// A show with one layer and a patch manager, without the viewport.
export function patchRig(fixtures: MVRFixture[] = []) {
  const scene = new Scene();
  const show: PatchScene = Object.assign(scene, { settings: new SceneSettings() });
  const layer = new MVRLayer('Layer 1');
  show.add(layer);
  if (fixtures.length > 0) layer.add(...fixtures);
  const history = new CommandHistory();
  // What each mark of the show said it changed.
  const changes: ShowChange[] = [];
  const patch = new PatchManager(show, history, (change) => changes.push(change));
  return { show, layer, history, patch, changes, dirtyMarks: () => changes.length };
}
