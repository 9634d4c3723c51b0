import type { HandleClientError } from '@sveltejs/kit';

export const handleError: HandleClientError = ({ error, status, message }) => {
  console.error(`[router] ${status}:`, error);
  return { message };
};
