import { Raycaster, Vector3, type Mesh, type MeshStandardMaterial, type Object3D } from 'three';
import { describe, expect, it, vi } from 'vitest';
import { EditorAids } from '../managers/editor-aids';
import { MVRTruss } from '../scene-model';
import { NO_CHORD_MESSAGE } from './chord-pick';
import { TrussPickModes, type TrussPickTargets } from './truss-pick-modes';

// Two 10 m trusses along x, at z = 0 and z = 5; a click at (x, z) looks straight down there.
function editor(between = { distributed: 2, overflow: false, attempted: 2 }) {
  const front = new MVRTruss('Front');
  const back = new MVRTruss('Back');
  back.position.z = 5;
  for (const truss of [front, back]) truss.updateMatrixWorld(true);
  const frames: (() => void)[] = [];
  const targets = {
    intersectionsAt: (x: number, z: number) =>
      new Raycaster(new Vector3(x, 10, z), new Vector3(0, -1, 0)).intersectObjects([front, back], true),
    classify: () => 'pickable' as const,
    distributeOnTruss: vi.fn(() => 3),
    distributeBetweenOnTruss: vi.fn(() => between),
    info: vi.fn(),
    error: vi.fn(),
    onDistributed: vi.fn(),
    requestFrame: (callback: () => void) => frames.push(callback),
    redraw: vi.fn(),
    aids: new EditorAids()
  } satisfies TrussPickTargets;
  const modes = new TrussPickModes(targets);
  const click = (x: number, z: number) => {
    const event = { clientX: x, clientY: z, preventDefault: vi.fn(), stopPropagation: vi.fn() };
    modes.handleClick(event as unknown as MouseEvent);
    return event;
  };
  const move = (x: number, z: number) => modes.handlePointerMove({ clientX: x, clientY: z } as PointerEvent);
  return { front, back, targets, modes, click, move, frames };
}

const emissiveOf = (object: Object3D) => ((object as Mesh).material as MeshStandardMaterial).emissive.getHex();

describe('truss pick modes', () => {
  it('full length: the next click picks the chord, goes no further and disarms', () => {
    const { front, targets, modes, click } = editor();
    modes.armFullLength();
    expect(targets.info).toHaveBeenLastCalledWith('Click a truss chord to distribute the selected fixtures (Esc to cancel)');
    const event = click(1, 0.145);
    expect(event.stopPropagation).toHaveBeenCalled();
    expect(targets.distributeOnTruss).toHaveBeenCalledWith(front, { y: expect.closeTo(0.145, 6), z: expect.closeTo(0.145, 6) });
    expect(targets.onDistributed).toHaveBeenCalledOnce();
    expect(modes.isArmed()).toBe(false);
    expect(click(1, 0.145).stopPropagation).not.toHaveBeenCalled();
  });

  it('full length: a click on the floor, or a distribution of nothing, ends with its message', () => {
    const { targets, modes, click } = editor();
    modes.armFullLength();
    click(0, 30);
    expect(targets.info).toHaveBeenLastCalledWith(NO_CHORD_MESSAGE);
    targets.distributeOnTruss.mockReturnValue(0);
    modes.armFullLength();
    click(1, 0.145);
    expect(targets.info).toHaveBeenLastCalledWith('Selection changed — no fixtures to distribute');
    expect(targets.onDistributed).not.toHaveBeenCalled();
  });

  it('between two points: the first pick is kept lit, the second gives the span on the same truss', () => {
    const { front, targets, modes, click } = editor();
    modes.armBetween();
    expect(targets.info).toHaveBeenLastCalledWith('Click the first point on a truss chord — Esc to cancel');
    click(-2, 0.145);
    expect(targets.info).toHaveBeenLastCalledWith('Click the second point on the same chord');
    const lit = front.children[0].children.find((mesh) => emissiveOf(mesh) === 0x4488ff);
    expect(lit).toBeDefined();
    click(3, 0); // a panel of the same truss
    expect(targets.distributeBetweenOnTruss).toHaveBeenCalledWith(front, expect.closeTo(-2, 6), expect.closeTo(3, 6), expect.anything());
    expect(emissiveOf(lit!)).toBe(0);
    expect(targets.onDistributed).toHaveBeenCalledOnce();
  });

  it('between two points: another truss ends the mode; a span too short is an error', () => {
    const first = editor();
    first.modes.armBetween();
    first.click(-2, 0.145);
    first.click(3, 5);
    expect(first.targets.distributeBetweenOnTruss).not.toHaveBeenCalled();
    expect(first.targets.info).toHaveBeenLastCalledWith(NO_CHORD_MESSAGE);
    expect(first.modes.isArmed()).toBe(false);

    const short = editor({ distributed: 0, overflow: true, attempted: 2 });
    short.modes.armBetween();
    short.click(0, 0.145);
    short.click(0.5, 0.145);
    expect(short.targets.error).toHaveBeenCalledWith("Span too short: 2 fixtures don't fit between the two points");
  });

  it('hovers once per frame with the latest pointer; arming the other mode or cancelling clears it', () => {
    const { front, targets, modes, move, frames } = editor();
    modes.armFullLength();
    move(0, 30);
    move(1, 0.145);
    expect(frames).toHaveLength(1);
    frames.shift()!();
    const lit = () => front.children[0].children.filter((mesh) => emissiveOf(mesh) === 0x4488ff);
    expect(lit()).toHaveLength(1);
    expect(targets.redraw).toHaveBeenCalledTimes(1);
    modes.armBetween();
    expect(lit()).toHaveLength(0);
    expect(targets.redraw).toHaveBeenCalledTimes(2);
    modes.cancel();
    move(1, 0.145);
    expect(frames).toHaveLength(0);
  });

  it('a picture of the show leaves the lit chord out and lights it again after', () => {
    const { front, targets, modes, move, frames } = editor();
    modes.armBetween();
    move(1, 0.145);
    frames.shift()!();
    const lit = () => front.children[0].children.filter((mesh) => emissiveOf(mesh) === 0x4488ff).length;
    expect(lit()).toBe(1);
    const showAgain = targets.aids.hideAll();
    expect(lit()).toBe(0);
    showAgain();
    expect(lit()).toBe(1);
    expect(targets.redraw).toHaveBeenCalledTimes(1);
  });
});
