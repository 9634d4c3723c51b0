// The undoable commands of the editor's tools.
export { nameOrType } from './display-name';
export { DuplicateCommand, CreateRulerCommand, LinearArrayCommand, ArcArrayCommand, MirrorCommand } from './add-objects';
export { RemoveObjectsCommand } from './remove-objects';
export { ReparentCommand } from './reparent';
export { AlignCommand, type AlignAxis, type AlignReference } from './align';
export { worldBox } from './world-box';
export { DistributeOnTrussCommand, type TrussRigging } from './distribute-on-truss';
export {
  SetAddressCommand,
  ShiftUniverseCommand,
  ShiftChannelCommand,
  RemapUniverseCommand,
  ClearAddressesCommand,
  copyAddresses
} from './address-lists';
export {
  AutoPatchCommand,
  RenumberCommand,
  SetFixtureIdCommand,
  numberedIds,
  readIds,
  type AutoPatchSnapshot,
  type RenumberSnapshot,
  type FixtureIds
} from './fixture-ids';
export { SetPropertyCommand, BatchEditCommand, type BatchEntry } from './property-edits';
export { CompoundCommand } from './compound';
export type { TableColumn, EditableColumn } from './table-column';
