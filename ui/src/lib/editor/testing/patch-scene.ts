import { Scene } from 'three';
import { SceneSettings } from '../core/scene-settings';
import { CommandHistory } from '../managers/command-history';
import { PatchManager, type PatchScene } from '../managers/patch-manager';
import { MVRLayer, TrueParentView, type MVRFixture } from '../scene-model';

// A show with one layer and a patch manager, without the viewport; `view` is the gizmo's
// view of the tree, whose temporary group a test may fill.
export function patchRig(fixtures: MVRFixture[] = []) {
  const scene = new Scene();
  const view = new TrueParentView(scene);
  const transform = {
    getTransformGroup: () => view.transformGroup,
    getTrueParent: view.getTrueParent,
    getDisplayChildren: view.getDisplayChildren
  };
  const show: PatchScene = Object.assign(scene, { settings: new SceneSettings(), transform });
  const layer = new MVRLayer('Layer 1');
  show.add(layer);
  if (fixtures.length > 0) layer.add(...fixtures);
  const history = new CommandHistory();
  let dirtyMarks = 0;
  const patch = new PatchManager(show, history, () => dirtyMarks++);
  return { show, view, layer, history, patch, dirtyMarks: () => dirtyMarks };
}
