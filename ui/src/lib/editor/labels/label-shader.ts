// The material that draws label pieces as sprites do: each piece a quad facing the camera
// around its label's point (its object's world point moved along the camera's right and up,
// so the label keeps its side on screen however the camera turns), sized in world units,
// never hidden by geometry, in the colour of its line, tone-mapped like the rest of the
// picture.
import { ShaderMaterial, Vector2, type DataTexture, type Texture } from 'three';

const vertexShader = /* glsl */ `
uniform sampler2D anchors;
uniform vec2 atlasSize;
attribute float pieceLabel;
attribute vec4 pieceQuad;
attribute vec2 pieceCell;
attribute vec4 pieceTint;
varying vec2 vUv;
varying vec4 vTint;

// Two texels per label: its object's world point, then its size per pixel across and up (0
// while hidden) and its offset along the camera's right and up, in world units.
vec4 anchorTexel(int index) {
  int width = textureSize(anchors, 0).x;
  return texelFetch(anchors, ivec2(index % width, index / width), 0);
}

void main() {
  // The piece's corners in turn: lower left, lower right, upper right, upper left.
  int corner = gl_VertexID % 4;
  vec2 inQuad = vec2(corner == 1 || corner == 2 ? 1.0 : 0.0, corner >= 2 ? 1.0 : 0.0);
  int first = int(pieceLabel) * 2;
  vec4 point = anchorTexel(first);
  vec4 size = anchorTexel(first + 1);
  // In the camera's frame its right and up are the x and y axes.
  vec4 mvPosition = viewMatrix * vec4(point.xyz, 1.0);
  mvPosition.xy += size.zw + (pieceQuad.xy + inQuad * pieceQuad.zw) * size.xy;
  gl_Position = projectionMatrix * mvPosition;
  // The page's canvas is stored bottom row first.
  vec2 pixel = vec2(pieceCell.x + inQuad.x * pieceQuad.z, pieceCell.y + (1.0 - inQuad.y) * pieceQuad.w);
  vUv = vec2(pixel.x, atlasSize.y - pixel.y) / atlasSize;
  vTint = pieceTint;
}
`;

const fragmentShader = /* glsl */ `
uniform sampler2D atlas;
varying vec2 vUv;
varying vec4 vTint;

void main() {
  vec4 texel = texture2D(atlas, vUv);
  if (texel.a == 0.0) discard;
  gl_FragColor = vec4(vTint.rgb * texel.rgb, vTint.a * texel.a);
  #include <tonemapping_fragment>
  #include <colorspace_fragment>
}
`;

export type LabelMaterial = ShaderMaterial & {
  uniforms: { anchors: { value: DataTexture }; atlas: { value: Texture | null }; atlasSize: { value: Vector2 } };
};

export function labelMaterial(anchors: DataTexture): LabelMaterial {
  return new ShaderMaterial({
    uniforms: { anchors: { value: anchors }, atlas: { value: null }, atlasSize: { value: new Vector2(1, 1) } },
    vertexShader,
    fragmentShader,
    transparent: true,
    depthTest: false,
    depthWrite: false
  }) as LabelMaterial;
}
