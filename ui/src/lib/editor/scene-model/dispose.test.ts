import { BoxGeometry, Mesh, MeshStandardMaterial, Texture } from 'three';
import { describe, expect, it, vi } from 'vitest';
import { MVRFixture, MVRLayer, cloneTintMaterial, disposeObject3D } from './index';

function spied<T extends { dispose(): void }>(item: T) {
  return { item, dispose: vi.spyOn(item as { dispose(): void }, 'dispose') };
}

describe('disposal', () => {
  it('frees geometry, materials and their textures of owned meshes; removes the node', () => {
    const layer = new MVRLayer();
    const fixture = new MVRFixture();
    layer.add(fixture);
    const texture = spied(new Texture());
    const material = spied(new MeshStandardMaterial({ map: texture.item }));
    const second = spied(new MeshStandardMaterial());
    const geometry = spied(new BoxGeometry());
    fixture.add(new Mesh(geometry.item, [material.item, second.item]));

    fixture.dispose();

    expect(fixture.parent).toBeNull();
    for (const spy of [texture, material, second, geometry]) expect(spy.dispose).toHaveBeenCalledTimes(1);
  });

  it('frees only the tint copies of meshes sharing a model template', () => {
    const geometry = spied(new BoxGeometry());
    const templateMaterial = spied(new MeshStandardMaterial());
    const tintCopy = spied(cloneTintMaterial(new MeshStandardMaterial()) as MeshStandardMaterial);
    const tintTexture = spied(new Texture());
    tintCopy.item.map = tintTexture.item;
    const mesh = new Mesh(geometry.item, [templateMaterial.item, tintCopy.item]);
    mesh.userData.sharedGeometry = true;
    const fixture = new MVRFixture();
    fixture.add(mesh);

    disposeObject3D(fixture);

    expect(tintCopy.dispose).toHaveBeenCalledTimes(1);
    expect(tintTexture.dispose).not.toHaveBeenCalled();
    expect(templateMaterial.dispose).not.toHaveBeenCalled();
    expect(geometry.dispose).not.toHaveBeenCalled();
  });

  it('disposing a clone leaves the source its own materials', () => {
    const fixture = new MVRFixture();
    const material = spied(new MeshStandardMaterial());
    fixture.add(new Mesh(new BoxGeometry(), material.item));
    fixture.clone().dispose();
    expect(material.dispose).not.toHaveBeenCalled();
  });
});
