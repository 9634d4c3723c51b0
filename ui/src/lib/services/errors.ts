// Shell rejections arrive as plain text; front-end failures as Error objects.
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
