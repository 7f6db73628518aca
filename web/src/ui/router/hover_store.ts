// What the pointer points at on the map, kept outside React's state: a pointer move that changes it
// renders only the views that subscribe to it, not the whole page; a move that leaves it the same
// (by `same`) renders nothing.
export class HoverStore<T> {
  private value: T;
  private listeners = new Set<() => void>();

  constructor(
    initial: T,
    private readonly same: (a: T, b: T) => boolean = Object.is,
  ) {
    this.value = initial;
  }

  readonly get = (): T => this.value;

  readonly set = (value: T): void => {
    if (this.same(value, this.value)) return;
    this.value = value;
    for (const l of this.listeners) l();
  };

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };
}
