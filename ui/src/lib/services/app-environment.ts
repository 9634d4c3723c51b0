// What the show document and the anchors need of the application frame.
export { getDataDirectory } from './settings';
export { notifications } from './notifications.svelte';
