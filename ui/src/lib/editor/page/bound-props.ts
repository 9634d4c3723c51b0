// A component's properties of which some are bound: the component writes those back through
// their setters, as `bind:` does, also when the properties are spread onto it.
type Binding = [get: () => unknown, set: (value: never) => void];

export function boundProps<T extends object>(props: T, bindings: Record<string, Binding>): T {
  const result = { ...props };
  for (const [key, [get, set]] of Object.entries(bindings)) {
    Object.defineProperty(result, key, { get, set, enumerable: true, configurable: true });
  }
  return result;
}
