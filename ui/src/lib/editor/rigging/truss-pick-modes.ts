import type { Intersection, Mesh, Object3D } from 'three';
import type { BetweenResult } from '../managers/clone-manager';
import type { EditorAids } from '../managers/editor-aids';
import { ChordHoverHighlighter } from './chord-highlighter';
import {
  LOCKED_TRUSS_MESSAGE,
  chordUnderPointer,
  classifyPickHits,
  distributePickFailureMessage,
  pickChordStart,
  pointAlongTruss,
  resolveDistributePick,
  type ChordStart,
  type HitClass
} from './chord-pick';
import type { ChordOffset } from '../managers/truss-layout';

export interface TrussPickTargets {
  intersectionsAt(clientX: number, clientY: number): Intersection[];
  classify(object: Object3D): HitClass;
  distributeOnTruss(truss: Object3D, chordOffset: ChordOffset): number;
  distributeBetweenOnTruss(truss: Object3D, x1: number, x2: number, chordOffset: ChordOffset): BetweenResult;
  info(message: string): void;
  error(message: string): void;
  // After a distribution that moved fixtures.
  onDistributed?(): void;
  requestFrame(callback: () => void): unknown;
  // The lit chord changed: the mesh is drawn again.
  redraw(mesh: Mesh): void;
  // Where the lit chord is hidden from pictures of the show.
  aids: Pick<EditorAids, 'add'>;
}

type Mode = { kind: 'idle' } | { kind: 'full' } | { kind: 'between'; first: ChordStart | null };

const NOTHING_MOVED = 'Selection changed — no fixtures to distribute';

function fixturesWord(count: number): string {
  return count > 1 ? 'fixtures' : 'fixture';
}

// The two pointer modes that pick a truss chord for "Distribute on Truss": while one is
// armed, the next click on the editor is the pick and goes no further.
export class TrussPickModes {
  private mode: Mode = { kind: 'idle' };
  private readonly highlighter = new ChordHoverHighlighter((mesh) => this.targets.redraw(mesh));
  private pendingMove: { clientX: number; clientY: number } | null = null;
  private frameRequested = false;

  private readonly releaseAid: () => void;

  constructor(private readonly targets: TrussPickTargets) {
    this.releaseAid = targets.aids.add(() => this.highlighter.hide());
  }

  isArmed(): boolean {
    return this.mode.kind !== 'idle';
  }

  armFullLength(): void {
    this.cancel();
    this.mode = { kind: 'full' };
    this.targets.info('Click a truss chord to distribute the selected fixtures (Esc to cancel)');
  }

  armBetween(): void {
    this.cancel();
    this.mode = { kind: 'between', first: null };
    this.targets.info('Click the first point on a truss chord — Esc to cancel');
  }

  cancel(): void {
    this.mode = { kind: 'idle' };
    this.highlighter.clear();
  }

  // Capture-phase click on the editor's container.
  readonly handleClick = (event: MouseEvent): void => {
    if (!this.isArmed()) return;
    event.preventDefault();
    event.stopPropagation();
    const { hits, lockedBlocker } = classifyPickHits(
      this.targets.intersectionsAt(event.clientX, event.clientY),
      (object) => this.targets.classify(object)
    );
    const fail = () => this.targets.info(lockedBlocker ? LOCKED_TRUSS_MESSAGE : distributePickFailureMessage(hits));
    if (this.mode.kind === 'full') this.pickFullLength(hits, fail);
    else if (this.mode.kind === 'between' && !this.mode.first) this.pickFirstPoint(hits, fail);
    else if (this.mode.kind === 'between' && this.mode.first) this.pickSecondPoint(this.mode.first, hits, fail);
  };

  // Capture-phase pointer move: at most one hover test per animation frame.
  readonly handlePointerMove = (event: PointerEvent): void => {
    if (!this.isHovering()) return;
    this.pendingMove = { clientX: event.clientX, clientY: event.clientY };
    if (this.frameRequested) return;
    this.frameRequested = true;
    this.targets.requestFrame(() => this.hoverLatest());
  };

  dispose(): void {
    this.cancel();
    this.pendingMove = null;
    this.releaseAid();
  }

  private isHovering(): boolean {
    return this.mode.kind === 'full' || (this.mode.kind === 'between' && !this.mode.first);
  }

  private hoverLatest(): void {
    this.frameRequested = false;
    const move = this.pendingMove;
    this.pendingMove = null;
    if (!move || !this.isHovering()) return;
    const { hits } = classifyPickHits(this.targets.intersectionsAt(move.clientX, move.clientY), (object) =>
      this.targets.classify(object)
    );
    this.highlighter.hover(chordUnderPointer(hits));
  }

  private pickFullLength(hits: Intersection[], fail: () => void): void {
    this.cancel();
    const pick = resolveDistributePick(hits);
    if (pick.kind === 'cancel') return fail();
    if (this.targets.distributeOnTruss(pick.truss, pick.chordOffset) === 0) this.targets.info(NOTHING_MOVED);
    else this.targets.onDistributed?.();
  }

  private pickFirstPoint(hits: Intersection[], fail: () => void): void {
    const first = pickChordStart(hits);
    if (!first) {
      this.cancel();
      return fail();
    }
    this.mode = { kind: 'between', first };
    this.highlighter.hover(first.chord);
    this.targets.info('Click the second point on the same chord');
  }

  private pickSecondPoint(first: ChordStart, hits: Intersection[], fail: () => void): void {
    const x = pointAlongTruss(hits, first.truss);
    this.cancel();
    if (x === null) return fail();
    const result = this.targets.distributeBetweenOnTruss(first.truss, first.xStart, x, first.chordOffset);
    if (result.overflow) {
      const n = result.attempted;
      this.targets.error(`Span too short: ${n} ${fixturesWord(n)} don't fit between the two points`);
    } else if (result.distributed === 0) this.targets.info(NOTHING_MOVED);
    else this.targets.onDistributed?.();
  }
}
