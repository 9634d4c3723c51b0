// Set-up of the component tests' DOM.
import '@testing-library/svelte/vitest';
import { configure } from '@testing-library/svelte';

// findBy and waitFor give a loaded machine time before they fail.
configure({ asyncUtilTimeout: 5000 });

// happy-dom tests a number field's step with a floating-point remainder, so that 1.23 breaks
// step 0.01 and no such form submits; a browser counts the steps from the field's minimum with
// a tolerance, as here.
Object.defineProperty(ValidityState.prototype, 'stepMismatch', {
  configurable: true,
  get(this: ValidityState) {
    const field = (this as unknown as { element: HTMLInputElement }).element;
    const numeric = field.localName === 'input' && (field.type === 'number' || field.type === 'range');
    const step = field.getAttribute('step') ?? '1';
    if (!numeric || field.value === '' || step === 'any') return false;
    const steps = (Number(field.value) - (Number(field.getAttribute('min')) || 0)) / Number(step);
    return Math.abs(steps - Math.round(steps)) > 1e-7;
  }
});

// A browser marks the finished promise of a cancelled animation as handled; happy-dom rejects
// it unhandled whenever a transition is cut short (a modal unmounted while it fades).
const animate = Element.prototype.animate;
Element.prototype.animate = function (this: Element, ...args: Parameters<Element['animate']>) {
  const animation = animate.apply(this, args);
  const handled = (promise: Promise<Animation>) => (promise.catch(() => {}), promise);
  let finished = handled(animation.finished);
  Object.defineProperty(animation, 'finished', {
    configurable: true,
    get: () => finished,
    set: (promise: Promise<Animation>) => (finished = handled(promise))
  });
  return animation;
};
