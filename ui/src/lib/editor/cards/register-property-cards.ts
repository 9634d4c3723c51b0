import type { Object3D } from 'three';
import { MVRObject } from '../scene-model';
import FixturePropertiesCard from './FixturePropertiesCard.svelte';
import FocusPointPropertiesCard from './FocusPointPropertiesCard.svelte';
import GroupPropertiesCard from './GroupPropertiesCard.svelte';
import LayerCard from './LayerCard.svelte';
import ProjectorPropertiesCard from './ProjectorPropertiesCard.svelte';
import SceneObjectPropertiesCard from './SceneObjectPropertiesCard.svelte';
import SupportPropertiesCard from './SupportPropertiesCard.svelte';
import TrussPropertiesCard from './TrussPropertiesCard.svelte';
import VideoScreenPropertiesCard from './VideoScreenPropertiesCard.svelte';

let registered = false;

// Fills the card registry once per page load.
export function registerPropertyCards(): void {
  if (registered) return;
  registered = true;
  const cards = MVRObject.cardComponents;
  cards.set('MVRFixture', FixturePropertiesCard);
  cards.set('MVRTruss', TrussPropertiesCard);
  cards.set('MVRSupport', SupportPropertiesCard);
  cards.set('MVRVideoScreen', VideoScreenPropertiesCard);
  cards.set('MVRProjector', ProjectorPropertiesCard);
  cards.set('MVRGroupObject', GroupPropertiesCard);
  cards.set('MVRFocusPoint', FocusPointPropertiesCard);
  cards.set('MVRSceneObject', SceneObjectPropertiesCard);
  cards.set('MVRLayer', LayerCard);
}

export function isRuler(object: Object3D): boolean {
  return object.userData.kalverin?.isRuler === true;
}

// "<Type> Properties": the type without its leading "MVR".
export function propertiesTitle(object: Object3D | null | undefined, cardType?: string): string {
  if (object) return `${object.type.replace(/^MVR/, '')} Properties`;
  return cardType === 'layer' ? 'Layer Properties' : 'Object Properties';
}
