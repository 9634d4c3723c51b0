import { CameraFollower } from './camera-follower';

// Box selection drawn with Shift and a left drag.
export class MarqueeSelection extends CameraFollower {}
