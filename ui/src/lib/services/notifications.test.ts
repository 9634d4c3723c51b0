import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifications, toastButtons, type Toast } from './notifications.svelte';

const messages = () => notifications.toasts.map((toast) => toast.message);

describe('notifications', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.runAllTimers();
    vi.useRealTimers();
  });

  it('keeps at most three toasts, dropping the oldest, each living 4 s from its own push', () => {
    notifications.success('one');
    vi.advanceTimersByTime(1000);
    notifications.error('two');
    notifications.info('three');
    vi.advanceTimersByTime(1000);
    notifications.info('four');
    expect(messages()).toEqual(['two', 'three', 'four']);
    expect(notifications.toasts.map((toast) => toast.variant)).toEqual(['error', 'info', 'info']);

    vi.advanceTimersByTime(2999);
    expect(messages()).toEqual(['two', 'three', 'four']);
    vi.advanceTimersByTime(1);
    expect(messages()).toEqual(['four']);
    vi.advanceTimersByTime(1000);
    expect(messages()).toEqual([]);
  });

  it('dismisses by id; an unknown id and a later timer change nothing', () => {
    notifications.success('closed by hand');
    notifications.info('kept');
    const [closed] = notifications.toasts;
    notifications.dismiss(closed.id);
    notifications.dismiss('no-such-id');
    expect(messages()).toEqual(['kept']);
    vi.advanceTimersByTime(3999);
    expect(messages()).toEqual(['kept']);
  });

  it('keeps a persistent question until it is closed, pushing out the oldest other toast instead', () => {
    notifications.info('asked', { persistent: true });
    notifications.success('one');
    notifications.error('two');
    notifications.info('three');
    expect(messages()).toEqual(['asked', 'two', 'three']);
    vi.advanceTimersByTime(30000);
    expect(messages()).toEqual(['asked']);
    notifications.dismiss(notifications.toasts[0].id);
    expect(messages()).toEqual([]);
  });

  it('gives each toast its own id and keeps its actions', () => {
    const fn = () => {};
    notifications.error('save failed', { action: { label: 'Retry', fn } });
    notifications.error('save failed');
    const [first, second] = notifications.toasts;
    expect(first.id).not.toBe(second.id);
    expect(first.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(first.action).toEqual({ label: 'Retry', fn });
  });
});

describe('toastButtons', () => {
  const one = { label: 'One', fn: () => {} };
  const two = { label: 'Two', fn: () => {} };
  const base: Toast = { id: 'x', variant: 'info', message: 'm' };
  it.each([
    ['neither', {}, []],
    ['a single action', { action: one }, [one]],
    ['actions win over action', { action: one, actions: [two] }, [two]],
    ['an empty actions list falls back to action', { action: one, actions: [] }, [one]]
  ])('%s', (_name, options, expected) => {
    expect(toastButtons({ ...base, ...options })).toEqual(expected);
  });
});
