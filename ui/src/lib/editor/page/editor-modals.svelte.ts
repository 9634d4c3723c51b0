// The editor's dialogs: which one is open and what it was opened with. The array and ruler
// forms give the keyboard focus back to where it was when they close.
import type { Object3D } from 'three';
import { rememberFocus } from '../input/focus-return';
import { nextGroupName } from '../organise/group-texts';
import type { MVRFixture } from '../scene-model';
import { ChangedFileQuestion } from './changed-file-question.svelte';

export type ArrayTab = 'linear' | 'arc';

export class EditorModals {
  arrayOpen = $state(false);
  arrayTab = $state<ArrayTab>('linear');
  shortcutHelpOpen = $state(false);
  propertiesOpen = $state(false);
  propertiesObject = $state.raw<Object3D | null>(null);
  rulerOpen = $state(false);
  groupPromptOpen = $state(false);
  groupPrompt = $state.raw<{ uuids: string[]; proposedName: string }>({ uuids: [], proposedName: '' });
  switchTypeOpen = $state(false);
  switchTypeFixtures = $state.raw<MVRFixture[]>([]);
  saveAsOpen = $state(false);
  readonly changedFile = new ChangedFileQuestion();
  // Gives the focus back once the form that took it closes.
  giveFocusBack: (() => void) | null = null;

  openArray(tab: ArrayTab): void {
    this.giveFocusBack = rememberFocus();
    this.arrayTab = tab;
    this.arrayOpen = true;
  }

  openRuler(): void {
    this.giveFocusBack = rememberFocus();
    this.rulerOpen = true;
  }

  openProperties(object: Object3D): void {
    this.propertiesObject = object;
    this.propertiesOpen = true;
  }

  openGroupPrompt(uuids: string[], groupCount: number): void {
    this.groupPrompt = { uuids, proposedName: nextGroupName(groupCount) };
    this.groupPromptOpen = true;
  }

  // The context menu's "Switch Fixture Type…".
  openSwitchFixtureType(fixtures: MVRFixture[]): void {
    this.switchTypeFixtures = fixtures;
    this.switchTypeOpen = true;
  }

  // Called as the forms open and close: a closed form gives the focus back once.
  returnFocus(): void {
    if (this.arrayOpen || this.rulerOpen || !this.giveFocusBack) return;
    this.giveFocusBack();
    this.giveFocusBack = null;
  }
}
