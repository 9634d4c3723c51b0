import { BoxGeometry, DoubleSide, Group, Mesh, MeshStandardMaterial } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { GDTFBridgeService } from '$lib/services/gdtf-bridge';
import { notifications } from '$lib/services/notifications.svelte';
import { fakeShell } from '$lib/services/test-support';
import { SceneManager } from '../../core/scene-manager';
import type { MVRFixture } from '../../scene-model';
import { installFakeDom } from '../../testing/fake-dom';
import { makeFixture } from '../../testing/fixtures';
import { patchRig } from '../../testing/patch-scene';
import {
  collectFixtureTypes,
  loadArchiveThumbnail,
  parseTypeNumber,
  previewTitle,
  switchFixtureTypeMode
} from './fixture-types';

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

// A fixture whose model object came from the given file, with two modes.
function modelled(spec: string, path: string, names: { manufacturer: string; name: string }) {
  const fixture = makeFixture({ spec, mode: 'Basic' });
  const model = new Group();
  model.userData = {
    isGDTFFixture: true,
    gdtfFilePath: path,
    fixtureData: { ...names, modes: [{ name: 'Basic', channels: 8 }, 'Extended'] },
    modeIndex: 0
  };
  fixture.add(model);
  return fixture;
}

describe('collectFixtureTypes', () => {
  it('one entry per spec from the first fixture met, sorted by manufacturer and name, with the show settings', () => {
    const bare = makeFixture({ spec: 'Zeta@Wash.gdtf' });
    const later = modelled('Zeta@Wash.gdtf', '/lib/wash.gdtf', { manufacturer: 'Zeta', name: 'Wash' });
    const spot = modelled('Acme@Spot.gdtf', '/lib/spot.gdtf', { manufacturer: 'Acme', name: 'Spot' });
    const { show } = patchRig([bare, later, spot, makeFixture({ spec: '' })]);
    show.settings.setFixtureTypeColor('Acme@Spot.gdtf', '#ff0000');
    show.settings.setFixtureTypeCustomName('Acme@Spot.gdtf', 'Key spots');
    show.settings.addFixtureTypeThumbnail('Acme@Spot.gdtf', 'data:image/png;base64,AA');
    expect(collectFixtureTypes(show)).toEqual([
      { gdtfSpec: 'Zeta@Wash.gdtf', gdtfPath: '', name: 'Zeta@Wash.gdtf', manufacturer: '', count: 2, dmxModes: [], color: '', customName: '', capturedThumbnails: [] },
      {
        gdtfSpec: 'Acme@Spot.gdtf',
        gdtfPath: '/lib/spot.gdtf',
        name: 'Spot',
        manufacturer: 'Acme',
        count: 1,
        dmxModes: ['Basic', 'Extended'],
        color: '#ff0000',
        customName: 'Key spots',
        capturedThumbnails: ['data:image/png;base64,AA']
      }
    ]);
  });

  it('titles the preview by display name, else manufacturer and name; a blank custom name falls back', () => {
    const entry = { customName: '', manufacturer: '', name: 'Spot' } as Parameters<typeof previewTitle>[0];
    expect(previewTitle(entry)).toBe('Spot');
    expect(previewTitle({ ...entry, manufacturer: 'Acme' })).toBe('Acme Spot');
    expect(previewTitle({ ...entry, customName: 'Key' })).toBe('Key');
  });

  it.each([
    ['12', 12],
    [' 7abc', 7],
    ['x', null],
    ['', null]
  ])('type number entry %j reads as %s', (text, number) => {
    expect(parseTypeNumber(text)).toBe(number);
  });
});

describe('switchFixtureTypeMode', () => {
  // Fixtures of one type: a modelled one and one without a model in the red layer, a modelled
  // one in the green layer; the view draws wireframes.
  function show() {
    const dom = installFakeDom();
    const sceneManager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
    const [red, green] = [sceneManager.createLayer('Red', '#ff0000'), sceneManager.createLayer('Green', '#00ff00')];
    const a = modelled('Acme@Spot.gdtf', '/lib/spot.gdtf', { manufacturer: 'Acme', name: 'Spot' });
    const b = makeFixture({ spec: 'Acme@Spot.gdtf', mode: 'Basic' });
    const c = modelled('Acme@Spot.gdtf', '/lib/spot.gdtf', { manufacturer: 'Acme', name: 'Spot' });
    red.add(a, b);
    green.add(c);
    sceneManager.setRenderMode('wireframe');
    return { sceneManager, a, b, c };
  }

  it('sets the mode everywhere and gives each modelled fixture a lit clone at the anchor with the new mode index', async () => {
    const { sceneManager, a, b } = show();
    const built = new Group();
    built.name = 'Built';
    built.add(new Mesh(new BoxGeometry(), new MeshStandardMaterial()));
    const load = vi.spyOn(GDTFBridgeService, 'loadFixture').mockResolvedValue({ sceneObject: built } as never);
    const old = a.children[0];
    expect(await switchFixtureTypeMode(sceneManager, 'Acme@Spot.gdtf', 'Extended')).toBe(true);
    expect(load).toHaveBeenCalledWith('/lib/spot.gdtf', 'Extended');
    expect([a.gdtfMode, b.gdtfMode]).toEqual(['Extended', 'Extended']);
    expect(a.children).toHaveLength(1);
    expect(a.children[0]).not.toBe(old);
    expect(a.children[0].name).toBe('Built');
    expect(a.children[0].userData).toMatchObject({ gdtfFilePath: '/lib/spot.gdtf', modeIndex: 1 });
    const mesh = a.children[0].children[0] as Mesh;
    expect([mesh.castShadow, mesh.receiveShadow, (mesh.material as MeshStandardMaterial).side]).toEqual([true, true, DoubleSide]);
    expect(b.children).toHaveLength(0);
  });

  // The old copy's root shared the type's geometry or not; the new type's root is a group or
  // a mesh with a part under it.
  it.each([
    ['a shared mesh root, a group', true, () => new Group().add(new Mesh(new BoxGeometry(), new MeshStandardMaterial())), [undefined, true]],
    ['a group, a mesh root', false, () => new Mesh(new BoxGeometry(), new MeshStandardMaterial()).add(new Mesh(new BoxGeometry())), [true, true]]
  ])('flags in the new copy the nodes that share its type\'s geometry, the old copy %s', async (_, sharedBefore, built, flags) => {
    const { sceneManager, a } = show();
    if (sharedBefore) a.children[0].userData.sharedGeometry = true;
    vi.spyOn(GDTFBridgeService, 'loadFixture').mockResolvedValue({ sceneObject: built() } as never);
    await switchFixtureTypeMode(sceneManager, 'Acme@Spot.gdtf', 'Extended');
    const copy = a.children[0];
    expect([copy.userData.sharedGeometry, copy.children[0].userData.sharedGeometry]).toEqual(flags);
  });

  it('gives the new copies the colour, render mode, visibility and labels the old copies had', async () => {
    const { sceneManager, a, b, c } = show();
    a.children[0].visible = false;
    const built = new Group();
    built.add(new Mesh(new BoxGeometry(), new MeshStandardMaterial({ color: '#000000' })));
    vi.spyOn(GDTFBridgeService, 'loadFixture').mockResolvedValue({ sceneObject: built } as never);
    const labels = vi.spyOn(sceneManager, 'refreshLabels');
    await switchFixtureTypeMode(sceneManager, 'Acme@Spot.gdtf', 'Extended');
    const look = (fixture: MVRFixture) => {
      const model = fixture.children[0];
      const material = (model.children[0] as Mesh).material as MeshStandardMaterial;
      return [`#${material.color.getHexString()}`, material.wireframe, model.visible];
    };
    expect([look(a), look(c)]).toEqual([['#ff0000', true, false], ['#00ff00', true, true]]);
    expect(labels.mock.calls).toEqual([[[a, b, c]]]);
  });

  // Once this changed every fixture's mode before loading, and a failed load left the old
  // models under the new mode with only a console line.
  it.each([
    ['a load that fails', () => Promise.reject(new Error('bad archive')), 'bad archive'],
    ['a file that cannot be read', () => Promise.resolve(null), 'the fixture type could not be read']
  ])('%s changes nothing and says so', async (_case, result, reason) => {
    for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
    const { sceneManager, a } = show();
    const old = a.children[0];
    vi.spyOn(GDTFBridgeService, 'loadFixture').mockImplementation(result);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await switchFixtureTypeMode(sceneManager, 'Acme@Spot.gdtf', 'Extended')).toBe(false);
    expect(a.children).toEqual([old]);
    expect(a.gdtfMode).toBe('Basic');
    expect(notifications.toasts.map((toast) => `${toast.variant}: ${toast.message}`)).toEqual([
      `error: Failed to rebuild Acme@Spot.gdtf for mode "Extended": ${reason} — the fixtures were not changed.`
    ]);
  });
});

describe('loadArchiveThumbnail', () => {
  it('types an svg member as svg and gives nothing without a thumbnail or on a failed read', async () => {
    fakeShell({
      extract_gdtf_resources: ({ path }) => ({
        success: true,
        resources: { models: [], wheels: [], textures: [], thumbnail: path === '/none.gdtf' ? null : 'thumbnail.svg' }
      }),
      read_gdtf_file: ({ gdtfPath }) => (gdtfPath === '/broken.gdtf' ? { success: false, error: 'no' } : { success: true, data: new Uint8Array([60, 115]) })
    });
    expect(await loadArchiveThumbnail('/spot.gdtf')).toBe(`data:image/svg+xml;base64,${btoa('<s')}`);
    expect(await loadArchiveThumbnail('/none.gdtf')).toBeNull();
    expect(await loadArchiveThumbnail('/broken.gdtf')).toBeNull();
    expect(await loadArchiveThumbnail('')).toBeNull();
  });
});
