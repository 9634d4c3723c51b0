import { Vector2 } from 'three';

// Sobel edges of the rendered image, each tinted with the hue of the brighter side, on black.
export const SketchyEdgeShader = {
  name: 'SketchyEdgeShader',
  uniforms: {
    tDiffuse: { value: null },
    resolution: { value: new Vector2(1, 1) }
  },
  vertexShader: /* glsl */ `
    varying vec2 vUv;
    void main() {
      vUv = uv;
      gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
    }
  `,
  fragmentShader: /* glsl */ `
    uniform sampler2D tDiffuse;
    uniform vec2 resolution;
    varying vec2 vUv;

    float lumaOf(vec3 c) {
      return dot(c, vec3(0.299, 0.587, 0.114));
    }

    void main() {
      vec2 texel = vec2(1.0 / resolution.x, 1.0 / resolution.y);
      vec3 c[9];
      float l[9];
      // Index (i + 1) * 3 + (j + 1): i along x, j along y.
      for (int i = -1; i <= 1; i++) {
        for (int j = -1; j <= 1; j++) {
          int k = (i + 1) * 3 + (j + 1);
          c[k] = texture2D(tDiffuse, vUv + texel * vec2(float(i), float(j))).rgb;
          l[k] = lumaOf(c[k]);
        }
      }
      float gx = -l[0] - 2.0 * l[1] - l[2] + l[6] + 2.0 * l[7] + l[8];
      float gy = -l[0] - 2.0 * l[3] - l[6] + l[2] + 2.0 * l[5] + l[8];
      float edge = clamp(sqrt(gx * gx + gy * gy), 0.0, 1.0);

      // Left, below, above, right: a strictly brighter neighbour wins.
      vec3 tint = c[4];
      float best = l[4];
      if (l[1] > best) { best = l[1]; tint = c[1]; }
      if (l[3] > best) { best = l[3]; tint = c[3]; }
      if (l[5] > best) { best = l[5]; tint = c[5]; }
      if (l[7] > best) { best = l[7]; tint = c[7]; }
      tint = pow(clamp(tint, 0.0, 1.0), vec3(0.5));
      float peak = max(tint.r, max(tint.g, tint.b));
      tint = peak > 0.04 ? tint / peak : vec3(0.0);
      gl_FragColor = vec4(tint * edge, 3.0);
    }
  `
};
