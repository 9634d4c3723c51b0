// Where each fixture type's model sits inside its fixture: one settings document for the
// whole application, read once per run and never overwritten after a failed read.
import type { Object3D } from 'three';
import { invoke } from '$lib/shell';
import { getDataDirectory } from './settings';

export interface FixtureAnchor {
  x: number;
  y: number;
  z: number;
}

export type FixtureAnchors = Record<string, FixtureAnchor>;

export interface AnchorSaveResult {
  success: boolean;
  error?: string;
}

interface DocumentReadResult {
  success: boolean;
  content?: string | null;
  error?: string;
}

export const FIXTURE_ANCHOR_LIMIT = 10;
const DEFAULT_ANCHOR: FixtureAnchor = { x: 0, y: 0, z: 0 };
const REFUSAL =
  'Fixture anchors file could not be read earlier — refusing to overwrite it. Restart the app and retry.';

let cache: FixtureAnchors | null = null;
let pendingRead: Promise<FixtureAnchors> | null = null;
let refused = false;
let writes: Promise<unknown> = Promise.resolve();

export function clampAnchorCoordinate(value: unknown): number {
  const number = typeof value === 'number' ? value : Number(value);
  if (!Number.isFinite(number)) return 0;
  return Math.min(Math.max(number, -FIXTURE_ANCHOR_LIMIT), FIXTURE_ANCHOR_LIMIT);
}

export function normalizeFixtureAnchor(value: unknown): FixtureAnchor {
  const source = (value ?? {}) as Partial<Record<'x' | 'y' | 'z', unknown>>;
  return {
    x: clampAnchorCoordinate(source.x ?? 0),
    y: clampAnchorCoordinate(source.y ?? 0),
    z: clampAnchorCoordinate(source.z ?? 0)
  };
}

export function fixtureAnchorsPath(): string | null {
  const dataDirectory = getDataDirectory();
  return dataDirectory ? `${dataDirectory}/KALVERIN_data/settings/fixture-anchors.json` : null;
}

function refuse(message: string, detail?: unknown): FixtureAnchors {
  if (detail === undefined) console.error(message);
  else console.error(message, detail);
  refused = true;
  cache ??= {};
  return cache;
}

function parseFixtureAnchors(content: string | null | undefined): FixtureAnchors | null {
  if (!content) return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(content);
  } catch {
    return null;
  }
  const entries = Object.entries((parsed ?? {}) as Record<string, unknown>);
  return Object.fromEntries(entries.map(([spec, anchor]) => [spec, normalizeFixtureAnchor(anchor)]));
}

async function readAnchorsFile(): Promise<FixtureAnchors> {
  const path = fixtureAnchorsPath();
  if (!path) return (cache = {});
  try {
    const answer = await invoke<DocumentReadResult>('read_settings_file', { path });
    if (!answer.success) {
      return refuse('Failed to read fixture anchors file — will not overwrite it:', answer.error);
    }
    const anchors = parseFixtureAnchors(answer.content);
    if (!anchors) return refuse('Fixture anchors file is corrupt — will not overwrite it.');
    cache ??= anchors;
    return cache;
  } catch (error) {
    return refuse('Failed to load fixture anchors — will not overwrite the file:', error);
  }
}

export function loadFixtureAnchors(): Promise<FixtureAnchors> {
  if (cache) return Promise.resolve(cache);
  pendingRead ??= readAnchorsFile().finally(() => {
    pendingRead = null;
  });
  return pendingRead;
}

async function writeAnchors(anchors: FixtureAnchors): Promise<AnchorSaveResult> {
  await loadFixtureAnchors();
  if (refused) return { success: false, error: REFUSAL };
  const path = fixtureAnchorsPath();
  if (!path) return { success: false, error: 'Data directory not configured' };
  try {
    const content = JSON.stringify(anchors, null, 2);
    const answer = await invoke<AnchorSaveResult>('write_settings_file', { path, content });
    if (answer.success) cache = anchors;
    return answer;
  } catch (error) {
    const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
    return { success: false, error: message || 'Unknown error' };
  }
}

// Writes run one after another, so a change merged by one is seen by the next.
function queued(write: () => Promise<AnchorSaveResult>): Promise<AnchorSaveResult> {
  const run = writes.then(write);
  writes = run.catch(() => undefined);
  return run;
}

export function saveFixtureAnchors(anchors: FixtureAnchors): Promise<AnchorSaveResult> {
  return queued(() => writeAnchors(anchors));
}

export function setFixtureAnchor(spec: string, anchor: unknown): Promise<AnchorSaveResult> {
  return queued(async () => {
    const current = await loadFixtureAnchors();
    return writeAnchors({ ...current, [spec]: normalizeFixtureAnchor(anchor) });
  });
}

export function getFixtureAnchor(spec: string): FixtureAnchor {
  return { ...(cache?.[spec] ?? DEFAULT_ANCHOR) };
}

export function applyFixtureAnchor(object: Object3D, spec: string, anchor = getFixtureAnchor(spec)): void {
  object.position.set(anchor.x, anchor.y, anchor.z);
}

