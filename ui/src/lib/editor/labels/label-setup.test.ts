import { describe, expect, it } from 'vitest';
import { defaultLabelConfig } from './label-config';
import { addField, columnLabel, fieldsToAdd, removeField, setFieldColor, slotAt } from './label-setup';

describe('label setup edits', () => {
  it('offers the text, number, patch and readonly columns, each at most once per slot', () => {
    const config = defaultLabelConfig();
    const top = slotAt(config, 'top')!;
    expect(fieldsToAdd(top).map((column) => column.id)).toEqual([
      'mvrName', 'uuid', 'type', 'function', 'fixtureID', 'unitNumber', 'gdtfSpec', 'shortName', 'gdtfWeight', 'gdtfPower',
      'gdtfPowerFactor', 'gdtfConnectors', 'patch', 'trussLength', 'chainLength', 'positionX', 'positionY', 'positionZ',
      'rotationX', 'rotationY', 'rotationZ'
    ]);
    expect([addField(config, 'top', 'mvrName'), addField(config, 'top', 'mvrName'), addField(config, 'left', 'mvrName')]).toEqual([true, false, true]);
    expect(fieldsToAdd(top).some((column) => column.id === 'mvrName')).toBe(false);
    expect(top.columns).toEqual([{ id: 'mvrName', color: '#ffffff' }]);
  });

  it('recolours and removes a field by its place in the slot', () => {
    const config = defaultLabelConfig();
    addField(config, 'bottom', 'patch');
    addField(config, 'bottom', 'fixtureID');
    setFieldColor(config, 'bottom', 1, '#ffcc00');
    removeField(config, 'bottom', 0);
    expect(slotAt(config, 'bottom')!.columns).toEqual([{ id: 'fixtureID', color: '#ffcc00' }]);
    expect([columnLabel('fixtureID'), columnLabel('gone')]).toEqual(['ID#', 'gone']);
  });
});
