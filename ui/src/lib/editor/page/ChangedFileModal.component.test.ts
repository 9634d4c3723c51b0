import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import ChangedFileModal from './ChangedFileModal.svelte';
import { ChangedFileQuestion } from './changed-file-question.svelte';

describe('the question about a show file changed on disk', () => {
  it.each([
    ['Overwrite the file', 'overwrite'],
    ['Save as a copy', 'copy'],
    ['Reload from disk', 'reload'],
    ['Cancel', null],
    ['Close', null]
  ])('answers %s with %j and closes', async (button, choice) => {
    const question = new ChangedFileQuestion();
    render(ChangedFileModal, { question });
    const answer = question.ask('rig.json');

    expect(await screen.findByText("The show's file changed on disk")).toBeTruthy();
    expect(screen.getByText('rig.json').closest('p')!.textContent).toContain('was changed by another window or program');
    await userEvent.setup().click(screen.getByRole('button', { name: button }));

    expect(await answer).toBe(choice);
    await waitFor(() => expect(screen.queryByText("The show's file changed on disk")).toBeNull());
  });
});
