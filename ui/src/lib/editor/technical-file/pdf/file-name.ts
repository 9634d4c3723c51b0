const pad = (value: number) => String(value).padStart(2, '0');

// "Main Stage: Day 1" on 14 March 2025 gives "main-stage--day-1-2025-03-14.pdf".
export function pdfFileName(showName: string, date = new Date()): string {
  const base = showName
    .replace(/[/\\:*?"<>|]/g, '-')
    .replace(/\s+/g, '-')
    .toLowerCase();
  return `${base}-${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}.pdf`;
}
