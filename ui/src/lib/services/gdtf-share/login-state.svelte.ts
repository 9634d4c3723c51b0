// The browser page's login: saved credentials, the start-up decision, login and logout.
import { loadGdtfPassword } from '../gdtf-password';
import { readStoredSettings } from '../settings';
import { gdtfShareClient } from './client';
import { chooseSessionStrategy } from './revision-text';

export type LoginState = ReturnType<typeof createLoginState>;

export function createLoginState(onLoggedIn: () => unknown, client = gdtfShareClient) {
  let email = $state('');
  let password = $state('');
  let isLoggedIn = $state(false);
  let isLoggingIn = $state(false);
  let isInitializing = $state(true);
  let loginError = $state('');
  // A session the service ended shows the form again with its text; the fields stay filled.
  const stopHearingExpiry = client.onSessionExpired((text) => {
    isLoggedIn = false;
    loginError = text;
  });

  async function loadSavedCredentials(): Promise<void> {
    const stored = readStoredSettings();
    const savedName = stored.state === 'valid' ? stored.record.gdtfName : undefined;
    if (typeof savedName === 'string' && savedName !== '') email = savedName;
    try {
      const savedPassword = await loadGdtfPassword();
      if (savedPassword !== '') password = savedPassword;
    } catch (error) {
      console.error('Could not read the saved GDTF Share password:', error);
    }
  }

  async function handleLogin(): Promise<void> {
    if (email === '' || password === '') {
      loginError = 'Please fill in all fields';
      return;
    }
    isLoggingIn = true;
    loginError = '';
    const answer = await client.login(email, password);
    isLoggingIn = false;
    if (answer.result) {
      isLoggedIn = true;
      await onLoggedIn();
    } else {
      loginError = answer.error || 'Connection failed';
    }
  }

  async function initSession(): Promise<void> {
    try {
      await loadSavedCredentials();
      const strategy = chooseSessionStrategy({ sessionAlive: client.isLoggedIn(), savedEmail: email, savedPassword: password });
      if (strategy === 'reuse-session') {
        isLoggedIn = true;
        await onLoggedIn();
      } else if (strategy === 'auto-login') {
        await handleLogin();
      }
    } finally {
      isInitializing = false;
    }
  }

  async function handleLogout(): Promise<void> {
    await client.logout();
    isLoggedIn = false;
    email = '';
    password = '';
  }

  return {
    get email() {
      return email;
    },
    set email(value: string) {
      email = value;
    },
    get password() {
      return password;
    },
    set password(value: string) {
      password = value;
    },
    get isLoggedIn() {
      return isLoggedIn;
    },
    get isLoggingIn() {
      return isLoggingIn;
    },
    get isInitializing() {
      return isInitializing;
    },
    get loginError() {
      return loginError;
    },
    loadSavedCredentials,
    initSession,
    handleLogin,
    handleLogout,
    dispose: stopHearingExpiry
  };
}
