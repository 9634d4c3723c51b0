// Rulers: their values and records, and their drawing.
export * from './ruler-spec';
export * from './ruler-geometry';
