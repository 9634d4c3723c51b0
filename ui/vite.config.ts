import { sveltekit } from '@sveltejs/kit/vite';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vitest/config';
import { bundledModules } from './build-plugins/bundled-modules';

// Logic tests run under Node; component tests mount Svelte's browser build in a test DOM.
const COMPONENT_TESTS = 'src/**/*.component.test.ts';

export default defineConfig({
  plugins: [bundledModules(), tailwindcss(), sveltekit()],
  build: { chunkSizeWarningLimit: 4096 },
  test: {
    passWithNoTests: true,
    projects: [
      {
        extends: true,
        test: { name: 'logic', include: ['src/**/*.test.ts'], exclude: [COMPONENT_TESTS], environment: 'node' }
      },
      {
        extends: true,
        resolve: { conditions: ['browser'] },
        test: {
          name: 'components',
          include: [COMPONENT_TESTS],
          environment: 'happy-dom',
          // Mounting in a test DOM is slow on a loaded machine.
          testTimeout: 20000,
          setupFiles: ['src/testing/component-setup.ts']
        }
      }
    ]
  }
});
