// See https://svelte.dev/docs/kit/types#app.d.ts
declare global {
  namespace App {}

  interface ImportMetaEnv {
    // Address of the announcement feed, fixed when the front end is built.
    readonly VITE_ANNOUNCEMENTS_URL?: string;
  }
}

export {};
