// The fixture-type model cache; filled by the fixture-type services once they are in place.
export class GDTF3DService {
  static clearModelCache(): void {}
}
