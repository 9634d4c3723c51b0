// The MVR properties that a scene object carries from an imported file through the show to an
// exported one, one row each: its key in the import's object records, its field on the scene
// object (the show document saves it under the same name) and its key in the export's records.
// The import's mapping, the show document and the export's mapping all walk this table.

// The kinds typed by a fixture type, numbered by the fixture-ID pair, with custom IDs, a
// multipatch parent and a shadow flag.
export const DEVICE_KINDS: ReadonlySet<string> = new Set([
  'MVRFixture',
  'MVRTruss',
  'MVRSupport',
  'MVRSceneObject',
  'MVRVideoScreen',
  'MVRProjector'
]);

// The kinds that name the rigging position they hang from, a function and a child position.
export const POSITIONED_KINDS: ReadonlySet<string> = new Set(['MVRFixture', 'MVRTruss', 'MVRSupport']);

const FUNCTION_KINDS: ReadonlySet<string> = new Set([...POSITIONED_KINDS, 'MVRVideoScreen']);
const EVERY_KIND: ReadonlySet<string> = new Set();
const FIXTURE: ReadonlySet<string> = new Set(['MVRFixture']);
const SUPPORT: ReadonlySet<string> = new Set(['MVRSupport']);

// How a value reads: `text` a non-empty text, `name` any text, `whole` a whole number, `flag` a
// boolean, `millimetres` a length the file gives in millimetres and the show in metres.
export type MvrFieldValue = 'text' | 'name' | 'whole' | 'flag' | 'millimetres';

export interface MvrField {
  readonly imported: string;
  readonly field: string;
  readonly exported: string;
  readonly value: MvrFieldValue;
  // The kinds the export writes it for; empty for every kind.
  readonly kinds: ReadonlySet<string>;
  // What an imported object gets when its file does not say.
  readonly importDefault?: boolean;
}

export const MVR_FIELDS = [
  { imported: 'classing', field: 'classing', exported: 'classing', value: 'text', kinds: EVERY_KIND },
  { imported: 'castShadow', field: 'castShadow', exported: 'castShadow', value: 'flag', kinds: DEVICE_KINDS, importDefault: true },
  { imported: 'fixtureIdNumeric', field: 'fixtureIDNumeric', exported: 'fixtureIDNumeric', value: 'whole', kinds: DEVICE_KINDS },
  { imported: 'fixtureId', field: 'fixtureID', exported: 'fixtureID', value: 'name', kinds: DEVICE_KINDS },
  { imported: 'unitNumber', field: 'unitNumber', exported: 'unitNumber', value: 'whole', kinds: DEVICE_KINDS },
  { imported: 'gdtfSpec', field: 'gdtfSpec', exported: 'gdtfSpec', value: 'text', kinds: DEVICE_KINDS },
  { imported: 'gdtfMode', field: 'gdtfMode', exported: 'gdtfMode', value: 'text', kinds: DEVICE_KINDS },
  { imported: 'focusUuid', field: 'focus', exported: 'focus', value: 'text', kinds: FIXTURE },
  { imported: 'multipatch', field: 'multipatch', exported: 'multipatch', value: 'text', kinds: DEVICE_KINDS },
  { imported: 'dmxInvertPan', field: 'dmxInvertPan', exported: 'dmxInvertPan', value: 'flag', kinds: FIXTURE, importDefault: false },
  { imported: 'dmxInvertTilt', field: 'dmxInvertTilt', exported: 'dmxInvertTilt', value: 'flag', kinds: FIXTURE, importDefault: false },
  { imported: 'function', field: 'function', exported: 'function', value: 'text', kinds: FUNCTION_KINDS },
  { imported: 'customId', field: 'customId', exported: 'customId', value: 'whole', kinds: DEVICE_KINDS },
  { imported: 'customIdType', field: 'customIdType', exported: 'customIdType', value: 'whole', kinds: DEVICE_KINDS },
  { imported: 'childPosition', field: 'childPosition', exported: 'childPosition', value: 'text', kinds: POSITIONED_KINDS },
  { imported: 'positionUuid', field: 'mvrPosition', exported: 'mvrPosition', value: 'text', kinds: POSITIONED_KINDS },
  { imported: 'chainLength', field: 'chainLength', exported: 'chainLength', value: 'millimetres', kinds: SUPPORT }
] as const satisfies readonly MvrField[];

type MvrFieldRow = (typeof MVR_FIELDS)[number];
interface ValueTypes {
  text: string;
  name: string;
  whole: number;
  flag: boolean;
  millimetres: number;
}

// The table's properties as the import's object records hold them.
export type ImportedMvrFields = { [Row in MvrFieldRow as Row['imported']]?: ValueTypes[Row['value']] };
// The table's properties as the export's records hold them.
export type ExportedMvrFields = { [Row in MvrFieldRow as Row['exported']]?: ValueTypes[Row['value']] };

export const fieldCarriedBy = (row: MvrField, kind: string): boolean => row.kinds.size === 0 || row.kinds.has(kind);
