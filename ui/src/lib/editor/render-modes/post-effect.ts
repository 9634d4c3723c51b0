// A pass that draws the frame in place of the plain render, for a render mode that needs one.
export interface PostEffect {
  render(): void;
  setSize(width: number, height: number): void;
}
