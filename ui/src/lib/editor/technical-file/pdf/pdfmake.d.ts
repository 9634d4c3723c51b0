// The parts of pdfmake's browser build that the technical file uses.
declare module 'pdfmake/build/pdfmake' {
  interface PdfDocument {
    getBuffer(callback: (buffer: Uint8Array) => void): void;
  }
  const pdfMake: {
    createPdf(definition: object): PdfDocument;
    addVirtualFileSystem(vfs: Record<string, string>): void;
  };
  export default pdfMake;
}

declare module 'pdfmake/build/vfs_fonts' {
  const vfs: Record<string, string>;
  export default vfs;
}
