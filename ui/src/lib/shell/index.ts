// The front end's only view of the native side.
export { invoke, invokeText, Channel } from './core';
export { setTransport, type AnswerText, type Transport, type ShellMessage } from './transport';
export * as fs from './fs';
export type { FileInfo } from './fs';
export * as path from './path';
export * as dialog from './dialog';
export * as opener from './opener';
export * as secret from './secret';
export * as leaveRequest from './leave-request';
export { localFileUrl, LOCAL_FILE_SCHEME } from './local-file';
