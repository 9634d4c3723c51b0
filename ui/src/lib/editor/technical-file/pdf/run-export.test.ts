import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import type { SceneManager } from '../../core';
import type { PdfExportResult } from './export-pdf';
import { runPdfExport } from './run-export';

const exporter = vi.hoisted(() => ({ exportTechnicalFilePdf: vi.fn() }));
vi.mock('./export-pdf', () => exporter);

const messages = () => notifications.toasts.map((toast) => `${toast.variant}: ${toast.message}`);

beforeEach(() => {
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
});

afterEach(() => vi.restoreAllMocks());

describe('the editor side of the PDF export', () => {
  const written = (rowsLeftOut: number): PdfExportResult => ({ ok: true, filePath: '/e/plot.pdf', filename: 'plot.pdf', rowsLeftOut });

  it.each([
    ['every row printed', written(0), ['success: PDF exported — plot.pdf']],
    ['one row left out', written(1), ['success: PDF exported — plot.pdf', 'info: 1 table row left out of the PDF — resize the marked table blocks']],
    ['rows left out', written(17), ['success: PDF exported — plot.pdf', 'info: 17 table rows left out of the PDF — resize the marked table blocks']],
    ['a failure', { ok: false, error: 'disk full' } as PdfExportResult, ['error: PDF export failed: disk full']]
  ])('tells %s', async (_, result, expected) => {
    exporter.exportTechnicalFilePdf.mockResolvedValue(result);
    await runPdfExport({ pages: [] }, {} as SceneManager, 'Plot', '/e');
    expect(messages()).toEqual(expected);
  });
});
