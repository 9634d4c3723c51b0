// Modals opened from a drawer: the web view left their fade-in at full transparency,
// so they appear at once.
export const appearAtOnce = () => ({ duration: 0 });
