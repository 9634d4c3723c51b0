import type { Group, Object3D } from 'three';
import { disposeObject3D } from './dispose';
import { MVRObject } from './mvr-object';
import { copyFields, type Props } from './node-common';
import { MVRPositionedDevice } from './positioned-device';
import type { NodeRecord } from './records';
import {
  buildRigRails,
  buildTrussGeometry,
  type Chord,
  type ChordSpan,
  type TrussSection
} from './truss-geometry';

export const DEFAULT_TRUSS_LENGTH = 10;

export const TRUSS_SECTIONS: Record<string, TrussSection> = {
  F34: { width: 0.29, height: 0.29 },
  F32: { width: 0.22, height: 0.22 },
  F44: { width: 0.39, height: 0.39 },
  PIPE_48: { width: 0.048, height: 0.048 }
};

export type TrussSource = 'parametric' | 'mvr-geometry';

export interface RigRails {
  chords: Chord[];
  radius: number;
  span: ChordSpan;
  rigable: boolean;
}

export interface TrussRecord {
  trussShape: string;
  trussSection: TrussSection;
  length: number;
  trussSource: TrussSource;
  frameCorrection?: number[];
  geometrySourceName?: string;
  rigable?: boolean;
  chords?: Chord[];
  chordRadius?: number;
  chordSpan?: ChordSpan;
}

function flaggedChild(node: Object3D, flag: string): Object3D | undefined {
  return node.children.find((child) => child.userData[flag]);
}

function removeFlagged(node: Object3D, flag: string, dispose: boolean): void {
  const child = flaggedChild(node, flag);
  if (!child) return;
  node.remove(child);
  if (dispose) disposeObject3D(child);
}

// A truss: drawn from shape, section and length, or from an imported model; either way
// carrying its rig rails. Its local X axis is the length axis, centred on the origin.
export class MVRTruss extends MVRPositionedDevice {
  override readonly type: string = 'MVRTruss';
  override readonly mvrType: string = 'Truss';
  length = DEFAULT_TRUSS_LENGTH;
  shape = 'rectangular';
  section: TrussSection = { ...TRUSS_SECTIONS.F34 };
  trussSource: TrussSource = 'parametric';
  frameCorrection: number[] | undefined = undefined;
  chords: Chord[] = [];
  rigable = true;
  chordRadius = 0;
  chordSpan: ChordSpan | undefined = undefined;
  geometrySourceName: string | undefined = undefined;

  // Set while `build` makes a truss, whose look it builds once its fields are in.
  private static building = false;

  constructor(name = '', uuid?: string) {
    super(name, uuid);
    if (!MVRTruss.building) this.rebuildMesh();
  }

  static override build<T extends MVRObject>(this: new () => T, props: Props = {}): T {
    MVRTruss.building = true;
    let truss: T;
    try {
      truss = new this();
    } finally {
      MVRTruss.building = false;
    }
    MVRObject._hydrate(truss, props);
    (truss as unknown as MVRTruss).rebuildMesh();
    return truss;
  }

  static buildGeometry(shape: string, section: TrussSection, length: number): Group {
    return buildTrussGeometry(shape, section, length);
  }

  static buildRigRails(chords: Chord[], radius: number, span: ChordSpan): Group {
    return buildRigRails(chords, radius, span);
  }

  rebuildMesh(): void {
    removeFlagged(this, 'isTrussMesh', true);
    if (this.trussSource !== 'mvr-geometry') {
      const mesh = buildTrussGeometry(this.shape, this.section, this.length);
      mesh.userData.isTrussMesh = true;
      this.add(mesh);
    }
    this.syncUserData();
  }

  applyRigRails(rails: RigRails): void {
    this.chords = rails.chords.map((chord) => ({ ...chord }));
    this.rigable = rails.rigable;
    this.chordRadius = rails.radius;
    this.chordSpan = [...rails.span];
    this.rebuildRigRails();
    this.syncUserData();
  }

  rebuildRigRails(): void {
    removeFlagged(this, 'isTrussRails', true);
    if (this.chords.length > 0 && this.chordSpan) {
      this.add(buildRigRails(this.chords, this.chordRadius, this.chordSpan));
    }
  }

  syncUserData(): void {
    this.userData.kalverin = this._kalverinData();
  }

  _kalverinData(): TrussRecord {
    const record: TrussRecord = {
      trussShape: this.shape,
      trussSection: { width: this.section.width, height: this.section.height },
      length: this.length,
      trussSource: this.trussSource
    };
    if (this.frameCorrection) record.frameCorrection = [...this.frameCorrection];
    if (this.geometrySourceName !== undefined) record.geometrySourceName = this.geometrySourceName;
    if (this.chords.length > 0 || !this.rigable) {
      record.rigable = this.rigable;
      record.chords = this.chords.map(({ y, z }) => ({ y, z }));
      record.chordRadius = this.chordRadius;
      if (this.chordSpan) record.chordSpan = [...this.chordSpan];
    }
    return record;
  }

  protected override discardBuiltChildren(): void {
    removeFlagged(this, 'isTrussMesh', true);
  }

  // The copied parametric mesh is the source's own; a parametric clone builds its own.
  protected override adoptCopy(source: this): void {
    removeFlagged(this, 'isTrussMesh', false);
    super.adoptCopy(source);
    copyFields<MVRTruss>(this, source, [
      'length',
      'shape',
      'section',
      'trussSource',
      'frameCorrection',
      'chords',
      'rigable',
      'chordRadius',
      'chordSpan',
      'geometrySourceName'
    ]);
    this.rebuildMesh();
  }

  override toMVR(): NodeRecord {
    return {
      ...this.baseRecord(),
      multipatch: this.multipatch,
      position: this.mvrPosition,
      function: this.function,
      gdtfSpec: this.gdtfSpec,
      gdtfMode: this.gdtfMode,
      childPosition: this.childPosition,
      ...this.numberingRecord(),
      trussLength: this.length,
      userData: { kalverin: this._kalverinData() },
      children: this.childRecords()
    };
  }
}
