import { AmbientLight, DirectionalLight, GridHelper, type Object3D } from 'three';
import { Manager } from '../managers/manager';
import { disposeObject3D, isHelper } from '../scene-model';
import type { GridAxis } from '../show-document/records/scene-settings';

export function gridDivisions(size: number, spacing: number): number {
  return Math.max(1, Math.round(size / spacing));
}

function grid(name: string, size: number, spacing: number, centre: number, lines: number): GridHelper {
  const helper = new GridHelper(size, gridDivisions(size, spacing), centre, lines);
  helper.name = name;
  return helper;
}

// The scene's non-plan objects: the ground grid, two vertical grids and two lights.
export class SceneHelpers extends Manager {
  gridSize = 20;
  gridSpacing = 1;
  gridXVisible = true;
  gridYVisible = true;
  gridZVisible = true;
  readonly ambientLight: AmbientLight;
  readonly directionalLight: DirectionalLight;
  gridHelper!: GridHelper;
  verticalGridFront!: GridHelper;
  verticalGridSide!: GridHelper;
  private readonly scene: Object3D;

  constructor({ scene }: { scene: Object3D }) {
    super();
    this.scene = scene;
    this.ambientLight = new AmbientLight(0xffffff, 0.5);
    this.ambientLight.name = 'AmbientLight';
    this.directionalLight = new DirectionalLight(0xffffff, 1);
    this.directionalLight.name = 'DirectionalLight';
    this.directionalLight.position.set(5, 10, 5);
    scene.add(this.ambientLight, this.directionalLight);
    this.buildGrids();
  }

  setGridSize(size: number): void {
    this.gridSize = size;
    this.rebuildGrids();
  }

  setGridSpacing(spacing: number): void {
    this.gridSpacing = Math.min(Math.max(spacing, 0.1), this.gridSize);
    this.rebuildGrids();
  }

  setGridAxisVisibility(axis: GridAxis, visible: boolean): void {
    if (axis === 'x') this.gridXVisible = visible;
    else if (axis === 'y') this.gridYVisible = visible;
    else this.gridZVisible = visible;
    this.showGrids();
  }

  toggleGrids(): void {
    const hide = this.gridXVisible && this.gridYVisible && this.gridZVisible;
    for (const axis of ['x', 'y', 'z'] as const) this.setGridAxisVisibility(axis, !hide);
  }

  setAmbientLightIntensity(intensity: number): void {
    this.ambientLight.intensity = intensity;
  }

  isHelper(object: Object3D): boolean {
    return isHelper(object);
  }

  private buildGrids(): void {
    const { gridSize: size, gridSpacing: spacing } = this;
    this.gridHelper = grid('GridHelper', size, spacing, 0x444444, 0x222222);
    this.verticalGridFront = grid('VerticalGridFront', size, spacing, 0x444488, 0x222244);
    this.verticalGridFront.rotation.x = Math.PI / 2;
    this.verticalGridFront.position.z = -size / 2;
    this.verticalGridSide = grid('VerticalGridSide', size, spacing, 0x444488, 0x222244);
    this.verticalGridSide.rotation.z = Math.PI / 2;
    this.verticalGridSide.position.x = -size / 2;
    this.showGrids();
    this.scene.add(this.gridHelper, this.verticalGridFront, this.verticalGridSide);
  }

  private rebuildGrids(): void {
    for (const helper of [this.gridHelper, this.verticalGridFront, this.verticalGridSide]) {
      this.scene.remove(helper);
      disposeObject3D(helper);
    }
    this.buildGrids();
  }

  // The axis letter names the axis normal to the grid's plane.
  private showGrids(): void {
    this.verticalGridSide.visible = this.gridXVisible;
    this.gridHelper.visible = this.gridYVisible;
    this.verticalGridFront.visible = this.gridZVisible;
  }
}
