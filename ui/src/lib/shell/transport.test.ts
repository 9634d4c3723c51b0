import { afterEach, describe, expect, it, vi } from 'vitest';
import { Channel, fs, invoke, invokeText, setTransport } from './index';
import { decodeAnswer, encodeArgs } from './wire';

type Call = { kind: string; name: string; args: string; bytes: Uint8Array | null; textAsBytes?: boolean };
type Bridge = { call(kind: string, name: string, args: string, bytes: Uint8Array | null, textAsBytes?: boolean): Promise<unknown> };
const global = globalThis as { __kalverinBridge?: Bridge };

// The page's bridge as the web process module gives it: records calls, answers with `reply`.
function installBridge(reply: (call: Call) => { text: string | ArrayBuffer; bytes: ArrayBuffer | null } | string) {
  const calls: Call[] = [];
  global.__kalverinBridge = {
    call: async (kind, name, args, bytes, textAsBytes) => {
      const call = textAsBytes ? { kind, name, args, bytes, textAsBytes } : { kind, name, args, bytes };
      calls.push(call);
      const answer = reply(call);
      if (typeof answer === 'string') throw answer;
      return answer;
    }
  };
  return calls;
}

afterEach(() => delete global.__kalverinBridge);

const rejection = (promise: Promise<unknown>) => promise.then(() => 'resolved', (error) => error);

describe('the bridge transport', () => {
  it('sends the arguments as JSON text and parses the answer the page receives as one text', async () => {
    const calls = installBridge(() => ({ text: '{"list":[{"rid":1,"name":"Spot"}],"result":true}', bytes: null }));
    expect(await invoke('gdtf_get_list', { skipped: undefined })).toEqual({ list: [{ rid: 1, name: 'Spot' }], result: true });
    expect(calls).toEqual([{ kind: 'invoke', name: 'gdtf_get_list', args: '{}', bytes: null }]);
  });

  it('hands an answer on as its text, unparsed, when asked, from the bridge and from a double alike', async () => {
    const text = '{"result":true,"list":[{"rid":1}]}';
    const long = new TextEncoder().encode(text).buffer;
    const parse = vi.spyOn(JSON, 'parse');
    const calls = installBridge((call) => ({ text: call.name === 'long' ? long : text, bytes: null }));
    expect(await invokeText('gdtf_get_list')).toBe(text);
    // A long text may come as its bytes, which the bridge is asked for.
    expect(await invokeText('long')).toBe(long);
    expect(calls.map((call) => call.textAsBytes)).toEqual([true, true]);
    expect(parse).not.toHaveBeenCalled();
    parse.mockRestore();
    setTransport(async () => ({ result: true, list: [{ rid: 1 }] }));
    try {
      expect(await invokeText('gdtf_get_list')).toBe('{"result":true,"list":[{"rid":1}]}');
    } finally {
      setTransport(null);
    }
  });

  it('writes a call’s arguments once', async () => {
    const calls = installBridge(() => ({ text: 'null', bytes: null }));
    const channel = new Channel();
    const stringify = vi.spyOn(JSON, 'stringify');
    try {
      await invoke('import_mvr', { filePath: '/a.mvr', onProgress: channel });
      expect(stringify).toHaveBeenCalledTimes(1);
    } finally {
      stringify.mockRestore();
      channel.close();
    }
    expect(calls[0].args).toBe(`{"filePath":"/a.mvr","onProgress":{"__channel":${channel.id}}}`);
  });

  it('rejects with the native text, never an object', async () => {
    installBridge(() => 'File not found in GDTF: No such file');
    expect(await rejection(invoke('read_gdtf_file', { gdtfPath: '/a.gdtf', filePath: 'm' }))).toBe(
      'File not found in GDTF: No such file'
    );
    delete global.__kalverinBridge;
    expect(await rejection(invoke('greet', { name: 'Ann' }))).toBe('The native shell is not available');
  });

  it('carries bytes as bytes both ways', async () => {
    const model = new Uint8Array([0x67, 0x6c, 0x54, 0x46, 0, 255]);
    const calls = installBridge(({ name }) =>
      name === 'read_gdtf_file'
        ? { text: '{"success":true,"data":{"$bytes":true},"error":null}', bytes: model.buffer.slice(0) }
        : name === 'fs.read_file'
          ? { text: '{"$bytes":true}', bytes: model.buffer.slice(0) }
          : { text: 'null', bytes: null }
    );
    expect(await invoke('read_gdtf_file', { gdtfPath: '/a.gdtf', filePath: 'models/a.glb' })).toEqual({
      success: true,
      data: model,
      error: null
    });
    expect(await fs.readFile('/home/ann/a.glb')).toEqual(model);

    const pdf = new Uint8Array(3 << 20).fill(37);
    await fs.writeFile('/home/ann/plot.pdf', pdf);
    const write = calls.find((call) => call.name === 'fs.write_file')!;
    expect(write.args).toBe('{"path":"/home/ann/plot.pdf","data":{"$bytes":true}}');
    expect(write.bytes).toBe(pdf);
  });
});

describe('the wire form', () => {
  it('takes bytes however the page holds them, before any toJSON of theirs', () => {
    const bytes = new Uint8Array([1, 2, 3]);
    // A Buffer (pdfmake's output) would otherwise turn into a list of numbers through its toJSON.
    for (const value of [bytes, bytes.buffer, Buffer.from(bytes)]) {
      const encoded = encodeArgs({ path: '/p', data: value });
      expect(encoded.text).toBe('{"path":"/p","data":{"$bytes":true}}');
      expect(Array.from(encoded.bytes!)).toEqual([1, 2, 3]);
    }
    const channel = new Channel();
    expect(encodeArgs({ onProgress: channel, none: undefined })).toEqual({ text: `{"onProgress":{"__channel":${channel.id}}}`, bytes: null });
    channel.close();
    expect(() => encodeArgs({ a: bytes, b: bytes })).toThrow('A call carries bytes in one argument only');
  });

  it('puts an answer’s bytes where its text marks them, and only then', () => {
    const bytes = new Uint8Array([9, 8]).buffer;
    expect(decodeAnswer('{"hit":true,"data":{"$bytes":true}}', bytes)).toEqual({ hit: true, data: new Uint8Array([9, 8]) });
    expect(decodeAnswer('{"$bytes":true}', bytes)).toEqual(new Uint8Array([9, 8]));
    expect(decodeAnswer('{"$bytes":true}', null)).toEqual({ $bytes: true });
  });
});
