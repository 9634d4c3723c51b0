import { Group } from 'three';
import { describe, expect, it } from 'vitest';
import { MVRClass, MVRFixture, MVRObject, MVRSceneObject, MVRVideoScreen } from '../scene-model';
import FixturePropertiesCard from './FixturePropertiesCard.svelte';
import { isRuler, propertiesTitle, registerPropertyCards } from './register-property-cards';

describe('property card registry', () => {
  it('fills the registry once with a card per kind; classes and positions have none', () => {
    registerPropertyCards();
    const first = new Map(MVRObject.cardComponents);
    registerPropertyCards();
    expect(new Map(MVRObject.cardComponents)).toEqual(first);
    expect(new MVRFixture().cardComponent).toBe(FixturePropertiesCard);
    expect([...first.keys()]).toEqual([
      'MVRFixture',
      'MVRTruss',
      'MVRSupport',
      'MVRVideoScreen',
      'MVRProjector',
      'MVRGroupObject',
      'MVRFocusPoint',
      'MVRSceneObject',
      'MVRLayer'
    ]);
    expect(MVRObject.cardComponents.has(new MVRClass().type)).toBe(false);
  });

  it.each([
    [new MVRVideoScreen(), undefined, 'VideoScreen Properties'],
    [new MVRSceneObject(), undefined, 'SceneObject Properties'],
    [null, 'layer', 'Layer Properties'],
    [null, undefined, 'Object Properties']
  ])('titles %s as %s', (object, cardType, title) => {
    expect(propertiesTitle(object, cardType)).toBe(title);
  });

  it('knows a ruler by its record, whatever its type', () => {
    const ruler = new MVRSceneObject();
    ruler.userData.kalverin = { isRuler: true };
    expect([isRuler(ruler), isRuler(new Group())]).toEqual([true, false]);
  });
});
