// The show document: its format, the writer and the loader, and the truss analysis they share.
export * from './format';
export { serializeShow, type ShowRecordRef } from './serialize';
export { loadShowDocument, legacyCameraView } from './load';
export { restoreGroups } from './restore-groups';
export { cloneGDTFFixture } from './restore-fixture-types';
export { restoreTruss, reanalyseTrussRails } from './restore-truss';
export { trussRigSummary, resetTrussRigSummary, formatTrussRigSummary, type TrussRigSummary } from './truss-rig-summary';
