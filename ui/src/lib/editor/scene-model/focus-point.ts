import {
  BufferGeometry,
  Float32BufferAttribute,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  SphereGeometry
} from 'three';
import { disposeObject3D } from './dispose';
import { MVRObject } from './mvr-object';

const HELPER_COLOR = 0xffff00;

function helperSphere(): Mesh {
  const material = new MeshBasicMaterial({ color: HELPER_COLOR, transparent: true, opacity: 0.7 });
  return new Mesh(new SphereGeometry(0.2, 16, 16), material);
}

function helperCross(): LineSegments {
  const points = [-0.5, 0, 0, 0.5, 0, 0, 0, -0.5, 0, 0, 0.5, 0, 0, 0, -0.5, 0, 0, 0.5];
  const geometry = new BufferGeometry().setAttribute('position', new Float32BufferAttribute(points, 3));
  return new LineSegments(geometry, new LineBasicMaterial({ color: HELPER_COLOR }));
}

export class MVRFocusPoint extends MVRObject {
  override readonly type: string = 'MVRFocusPoint';
  override readonly mvrType: string = 'FocusPoint';
  visualHelper: Mesh | undefined = undefined;

  constructor(name = '', uuid?: string) {
    super(name, uuid);
    this.createVisualHelper();
  }

  // A sphere (the visual helper) and a cross of three 1 m lines through the origin.
  createVisualHelper(): void {
    const sphere = helperSphere();
    this.add(sphere, helperCross());
    this.visualHelper = sphere;
  }

  setHelperVisible(visible: boolean): void {
    if (this.visualHelper) this.visualHelper.visible = visible;
  }

  // The constructor built only the helper; the clone takes the copy of the source's.
  protected override discardBuiltChildren(): void {
    for (const part of [...this.children]) {
      this.remove(part);
      disposeObject3D(part);
    }
    this.visualHelper = undefined;
  }

  protected override adoptCopy(source: this): void {
    super.adoptCopy(source);
    const index = source.visualHelper ? source.children.indexOf(source.visualHelper) : -1;
    this.visualHelper = index >= 0 ? (this.children[index] as Mesh) : undefined;
  }
}
