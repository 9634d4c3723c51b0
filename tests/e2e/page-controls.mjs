// Page functions for app.execute and app.waitFor: the page's own controls, found by what a
// user reads on them (inside the open dialog when there is one, as the rest of the page is
// then out of reach).

// Clicks the enabled button, link or checkbox with this text or label; false when there is none.
export const clickButton = (label) => {
  const scope = document.querySelector('dialog[open]') ?? document;
  const button = [...scope.querySelectorAll('button, a, input[type="checkbox"]')].find(
    (element) => element.innerText?.trim() === label || element.getAttribute('aria-label') === label
  );
  if (!button || button.disabled) return false;
  button.click();
  return true;
};

// Types `text` into the field as a user's input and change would set it; false when there is
// no such field, or the list has no such choice (yet).
export const fill = (selector, text) => {
  const field = document.querySelector(selector);
  if (!field || (field instanceof HTMLSelectElement && ![...field.options].some((option) => option.value === text))) return false;
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.dispatchEvent(new Event('change', { bubbles: true }));
  return true;
};
