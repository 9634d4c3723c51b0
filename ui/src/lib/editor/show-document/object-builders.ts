import type { Object3D } from 'three';
import { rulerGroupOf } from '$lib/services/rulers';
import {
  MVRClass,
  MVRFixture,
  MVRFocusPoint,
  MVRGroupObject,
  MVRLayer,
  MVRPosition,
  MVRProjector,
  MVRSceneObject,
  MVRSupport,
  MVRVideoScreen
} from '../scene-model';
import type { ShowObjectRecord } from './format';
import { loadObjectModel, objectModel } from './object-model';
import { restoreTruss } from './restore-truss';

function sceneObject(record: ShowObjectRecord, generation: number): MVRSceneObject {
  const object = new MVRSceneObject(record.name);
  const userData = record.userData ?? {};
  const ruler = (userData.kalverin as Record<string, unknown> | undefined) ?? {};
  if (ruler.isRuler) {
    object.add(rulerGroupOf(ruler));
    return object;
  }
  const model = objectModel(userData);
  if (model) loadObjectModel(object, model, generation);
  return object;
}

function support(record: ShowObjectRecord): MVRSupport {
  const object = new MVRSupport(record.name);
  const stored = record.userData?.chainLength;
  if (typeof stored === 'number' && stored !== 0) object.setChainLength(stored);
  return object;
}

// The new node for a record, by its type.
export function buildObject(record: ShowObjectRecord, generation: number): Object3D {
  switch (record.type) {
    case 'MVRLayer':
      return new MVRLayer(record.name);
    case 'MVRClass':
      return new MVRClass(record.name, record.id);
    case 'MVRPosition':
      return new MVRPosition(record.name, record.id);
    case 'MVRGroupObject':
      return new MVRGroupObject(record.name);
    case 'MVRFocusPoint':
      return new MVRFocusPoint(record.name);
    case 'MVRFixture':
      return new MVRFixture(record.name);
    case 'MVRTruss':
      return restoreTruss(record, generation);
    case 'MVRSceneObject':
      return sceneObject(record, generation);
    case 'MVRSupport':
      return support(record);
    case 'MVRVideoScreen':
      return new MVRVideoScreen(record.name);
    case 'MVRProjector':
      return new MVRProjector(record.name);
    default:
      throw new Error(`Unknown object type: ${record.type}`);
  }
}
