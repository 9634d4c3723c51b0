// The front end's only view of the native side.
export { invoke, Channel } from './core';
export { setTransport, type Transport, type ShellMessage } from './transport';
